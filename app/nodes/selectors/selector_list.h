#pragma once

#include "app/nodes/selectors/selector_pushes.h"
#include "app/nodes/selectors/selector_store.h"

#include "zuel/selector.pb.h"

#include <QList>
#include <QObject>

namespace kaliro::nodes::selectors {

// The selectors of the selectors page: read once when the page opens, afterwards
// changed only by the page's own adds and deletes (it does not watch the store).
// "Selector name cannot be duplicated" / "选择器名称不能重复".
QString duplicateSelectorNameText();

// Each selector's editor keeps its own copy; this list knows which tags exist. UI thread.
class SelectorList : public QObject {
    Q_OBJECT
public:
    SelectorList(SelectorStore store, SelectorPushes pushes, QObject* parent = nullptr);

    const QList<zuel::SelectorConfig>& selectors() const { return m_selectors; }
    bool has(const QString& tag) const { return indexOf(tag) >= 0; }
    const SelectorStore& store() const { return m_store; }
    const SelectorPushes& pushes() const { return m_pushes; }

    // Reads every stored selector; `loaded` follows.
    void load();
    // A new selector of that name: stored with INSERT OR IGNORE, then given to the
    // running core. A name the page or the store already has is refused with "Selector
    // name cannot be duplicated"; then nothing is added or pushed.
    void addSelector(const QString& name);
    // Deletes the stored selector (its relation rows go with it), tells the running
    // core and then drops it from the list. No confirmation is asked.
    void deleteSelector(const QString& tag);

signals:
    void loaded();
    void added(const zuel::SelectorConfig& selector);
    void removed(const QString& tag);

private:
    qsizetype indexOf(const QString& tag) const;

    SelectorStore m_store;
    SelectorPushes m_pushes;
    QList<zuel::SelectorConfig> m_selectors;
};

}  // namespace kaliro::nodes::selectors
