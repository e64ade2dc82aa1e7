/*
 * Holds the page's selectors and carries out loading, adding and deleting. Each operation starts a
 * store call and touches m_selectors only in its continuation, once the store has succeeded, and
 * then emits a signal. Adds and deletes also go out through m_pushes where the matching function
 * is set. A failed store call is logged and leaves the list as it was.
 */
#include "app/nodes/selectors/selector_list.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/nodes/selectors/selector_rules.h"

namespace kaliro::nodes::selectors {
namespace {

void showDuplicateName() { showSnackbar(duplicateSelectorNameText()); }

}  // namespace

QString duplicateSelectorNameText()
{
    return tr2(QStringLiteral("Selector name cannot be duplicated"), QStringLiteral("选择器名称不能重复"));
}

SelectorList::SelectorList(SelectorStore store, SelectorPushes pushes, QObject* parent)
    : QObject(parent), m_store(store), m_pushes(std::move(pushes))
{
}

void SelectorList::load()
{
    flow(this, m_store.readAll())
        .then([this](const QList<zuel::SelectorConfig>& selectors) {
            m_selectors = selectors;
            emit loaded();
        })
        .onFailure([](const std::exception_ptr& error) { appLogger().error(QStringLiteral("read selectors"), errorText(error)); });
}

void SelectorList::addSelector(const QString& name)
{
    // Catches only names already in the list. Of two quick adds of one name both can pass here,
    // since the first is listed only after its insert; the second is then refused by the insert's
    // result.
    if (indexOf(name) >= 0) {
        showDuplicateName();
        return;
    }
    const zuel::SelectorConfig selector = newSelectorConfig(name);
    flow(this, m_store.insert(selector))
        .then([this, selector](bool written) {
            // The store may hold the name although the page does not show it: another
            // page added it after this one read the store.
            if (!written) {
                showDuplicateName();
                return;
            }
            m_selectors.push_back(selector);
            emit added(selector);
            if (m_pushes.changeSelector)
                m_pushes.changeSelector(selector);
        })
        .onFailure([](const std::exception_ptr& error) { appLogger().error(QStringLiteral("add selector"), errorText(error)); });
}

void SelectorList::deleteSelector(const QString& tag)
{
    flow(this, m_store.remove(tag))
        .then([this, tag] {
            // Pushed before the list is searched, because the stored selector is gone whether or
            // not this list shows it.
            if (m_pushes.removeSelector)
                m_pushes.removeSelector(tag);
            const qsizetype at = indexOf(tag);
            // A tag that is not listed, such as one whose deletion was already handled, emits no
            // removed signal.
            if (at < 0)
                return;
            m_selectors.removeAt(at);
            emit removed(tag);
        })
        .onFailure([](const std::exception_ptr& error) { appLogger().error(QStringLiteral("delete selector"), errorText(error)); });
}

qsizetype SelectorList::indexOf(const QString& tag) const
{
    for (qsizetype i = 0; i < m_selectors.size(); ++i)
        if (QString::fromStdString(m_selectors[i].tag()) == tag)
            return i;
    return -1;
}

}  // namespace kaliro::nodes::selectors
