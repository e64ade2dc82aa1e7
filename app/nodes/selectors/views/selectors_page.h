#pragma once

#include "app/nodes/selectors/selector_list.h"
#include "app/nodes/selectors/views/selector_view_context.h"
#include "app/nodes/views/text_input_dialog.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QGridLayout;
class QPushButton;
class QScrollArea;

namespace kaliro::nodes::selectors {

// The selectors page: "Add Selector" above a grid of one card per stored selector,
// one column per 300 units of width. The proxy selector "代理" gets the home panel's
// node selection card (`proxyCard`), every other selector a SelectorCard whose
// changes go to the running core through `pushes`.
class SelectorsPage : public QWidget {
    Q_OBJECT
public:
    using CardFactory = std::function<QWidget*(QWidget* parent)>;
    // Asks for a new selector's name; `refuse` says why a name cannot be taken (one the
    // page has), so that the asking dialog can say so and stay open. Tests answer it.
    using AskName = std::function<std::optional<QString>(QWidget* parent, const QString& title, const TextRefusal& refuse)>;

    SelectorsPage(SelectorViewContext context, SelectorPushes pushes, CardFactory proxyCard,
                  AskName askName = defaultAskName(), QWidget* parent = nullptr);

    // The text input dialog with the guidance "Selector name cannot be duplicated".
    static AskName defaultAskName();

    SelectorList& list() { return *m_list; }
    // Asks for a name and adds the selector.
    void addSelector();
    QPushButton* addButton() const { return m_addButton; }
    // The card of a tag, none when the page has none.
    QWidget* card(const QString& tag) const { return m_cards.value(tag); }
    int columns() const { return m_columns; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeCard(const zuel::SelectorConfig& selector);
    void showAll();
    void lay();

    SelectorViewContext m_context;
    CardFactory m_proxyCard;
    AskName m_askName;
    SelectorList* m_list;
    QPushButton* m_addButton;
    QScrollArea* m_scroll;
    QWidget* m_grid;
    QGridLayout* m_gridLayout;
    QHash<QString, QWidget*> m_cards;
    int m_columns = 0;
};

}  // namespace kaliro::nodes::selectors
