/*
 * Holds the edited chain as a list of separately allocated hops and turns it into one
 * configuration on request. Editing changes only that list; save() calls buildConfig(), which asks
 * each hop in order for its configuration, and turns a thrown exception into message text. A
 * failed save leaves the list in place, so it can be corrected and saved again.
 */
#include "app/nodes/editor/chain_fields.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"

#include <algorithm>

namespace kaliro::nodes::editor {

ChainFields::ChainFields(const zuel::ChainHandlerConfig* stored)
{
    if (!stored)
        return;
    name = QString::fromStdString(stored->tag());
    for (const zuel::OutboundHandlerConfig& handler : stored->handlers())
        m_hops.push_back(std::make_unique<ChainHop>(handler));
}

int ChainFields::indexOf(const ChainHop& hop) const
{
    // Compared by address, so two hops with equal configurations are still told apart.
    for (std::size_t i = 0; i < m_hops.size(); ++i) {
        if (m_hops[i].get() == &hop)
            return int(i);
    }
    return -1;
}

ChainHop& ChainFields::insert(int position, std::optional<zuel::OutboundHandlerConfig> config)
{
    // A position outside the list lands at the nearest end: with three hops, -1 inserts at 0 and 9
    // at 3.
    const auto at = m_hops.begin() + std::clamp(position, 0, size());
    return **m_hops.insert(at, std::make_unique<ChainHop>(std::move(config)));
}

void ChainFields::remove(int index)
{
    if (index >= 0 && index < size())
        m_hops.erase(m_hops.begin() + index);
}

void ChainFields::move(int from, int to)
{
    if (from < 0 || from >= size() || to < 0 || to > size())
        return;
    // The drop position still counts the moved hop.
    if (from < to)
        --to;
    // The pointer is taken out before erase, which would otherwise destroy the hop. With three
    // hops, move(0, 3) has lowered `to` to 2, the end of the two that remain.
    std::unique_ptr<ChainHop> moved = std::move(m_hops[std::size_t(from)]);
    m_hops.erase(m_hops.begin() + from);
    m_hops.insert(m_hops.begin() + to, std::move(moved));
}

zuel::ChainHandlerConfig ChainFields::buildConfig(const HopChecked& checked)
{
    zuel::ChainHandlerConfig chain;
    chain.set_tag(name.toStdString());
    // The first hop that throws ends the loop, so later hops are not checked or reported to
    // `checked`.
    for (const std::unique_ptr<ChainHop>& hop : m_hops) {
        *chain.add_handlers() = hop->build([&](const FieldErrors& errors) {
            if (checked)
                checked(*hop, errors);
        });
    }
    return chain;
}

std::variant<zuel::ChainHandlerConfig, QString> ChainFields::save(const HopChecked& checked)
{
    try {
        zuel::ChainHandlerConfig chain = buildConfig(checked);
        if (chain.handlers_size() < 2)
            return tr2(QStringLiteral("At least two nodes are required"), QStringLiteral("至少需要两个节点"));
        return chain;
    } catch (const ChainConfigError& e) {
        // ChainConfigError is a std::exception too, so it must be caught first to get this prefix
        // and stay out of the log.
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        // A number that passed its check but does not fit its message field.
        appLogger().error(QStringLiteral("save chain"), e);
        return QString::fromUtf8(e.what());
    }
}

}  // namespace kaliro::nodes::editor
