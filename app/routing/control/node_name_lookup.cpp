/*
 * Turns the outbound tags of rules into node names with one database read per batch. request()
 * drops tags it has seen, parses the rest into ids and queries those together; the names are
 * stored under the decimal id, and a signal tells listeners to call name() again.
 */
#include "app/routing/control/node_name_lookup.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/nodes/node_list/node_labels.h"

namespace kaliro::routing {

std::optional<qint64> nodeIdOfTag(const QString& outboundTag)
{
    // 18 digits always fit a qint64.
    if (outboundTag.isEmpty() || outboundTag.size() > 18)
        return std::nullopt;
    // Builds the number digit by digit: "42" gives 4, then 4 * 10 + 2 = 42.
    qint64 id = 0;
    for (const QChar c : outboundTag) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        id = id * 10 + (c.unicode() - '0');
    }
    return id;
}

NodeNameLookup::NodeNameLookup(store::DatabaseManagers managers, QObject* parent) : QObject(parent), m_managers(managers) {}

void NodeNameLookup::request(const QStringList& outboundTags)
{
    QList<qint64> ids;
    for (const QString& tag : outboundTags) {
        if (m_asked.contains(tag))
            continue;
        // Marked before the read is started, so a second request made meanwhile does not query the
        // same tag again.
        m_asked.insert(tag);
        if (const std::optional<qint64> id = nodeIdOfTag(tag))
            ids << *id;
    }
    if (ids.isEmpty())
        return;
    const auto read = m_managers.outboundHandlers().where([ids](const auto& f) { return f.id.in(ids); }).getAll();
    whenFinished(read, this, [this](Outcome<QList<store::OutboundHandler>> outcome) {
        if (!outcome.ok()) {
            appLogger().error(QStringLiteral("node names read error"), errorText(outcome.error));
            return;
        }
        for (const store::OutboundHandler& node : *outcome.value)
            m_names.insert(QString::number(node.id), nodes::nodeName(node));
        emit namesArrived();
    });
}

}  // namespace kaliro::routing
