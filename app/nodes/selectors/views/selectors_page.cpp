/*
 * Shows the selectors of a SelectorList as cards in a grid whose number of columns depends on the
 * width. The page changes no selector list itself: adding and deleting are requests to m_list, and
 * its loaded, added and removed signals create or drop cards. m_cards maps tags to cards, while
 * the order on screen comes from m_list->selectors(). lay() puts the two together and runs after
 * each such signal and whenever a resize changes the column count.
 */
#include "app/nodes/selectors/views/selectors_page.h"

#include "app/base/layout_model.h"
#include "app/base/localization.h"
#include "app/nodes/selectors/selector_rules.h"
#include "app/nodes/selectors/views/selector_card.h"
#include "app/routing/rules/built_in_rules.h"

#include <QGridLayout>
#include <QPushButton>
#include <QEvent>

#include <algorithm>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::nodes::selectors {
namespace {

QString addSelectorTitle() { return tr2(QStringLiteral("Add Selector"), QStringLiteral("添加选择器")); }

}  // namespace

// The returned function gives nullopt-style freedom to its caller: addSelector() treats a missing
// name as no request. Another AskName can take its place without changing the page.
SelectorsPage::AskName SelectorsPage::defaultAskName()
{
    return [](QWidget* parent, const QString& title, const TextRefusal& refuse) {
        return showTextInputDialog(parent, title, duplicateSelectorNameText(), 1, refuse);
    };
}

SelectorsPage::SelectorsPage(SelectorViewContext context, SelectorPushes pushes, CardFactory proxyCard, AskName askName, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_proxyCard(std::move(proxyCard)), m_askName(std::move(askName)),
      m_list(new SelectorList(m_context.selectors, std::move(pushes), this))
{
    setObjectName(QStringLiteral("selectorsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(10);
    m_addButton = new QPushButton(addSelectorTitle(), this);
    m_addButton->setProperty("variant", QStringLiteral("tonal"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    connect(m_addButton, &QPushButton::clicked, this, &SelectorsPage::addSelector);
    column->addWidget(m_addButton, 0, Qt::AlignLeft);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new QWidget(m_scroll);
    m_grid->setObjectName(QStringLiteral("selectorsGrid"));
    auto* gridColumn = new QVBoxLayout(m_grid);
    gridColumn->setContentsMargins(0, 0, 0, 10);
    m_gridLayout = new QGridLayout;
    m_gridLayout->setSpacing(10);
    gridColumn->addLayout(m_gridLayout);
    // Rows are as high as their cards; what is left stays below the last row.
    gridColumn->addStretch(1);
    m_scroll->setWidget(m_grid);
    // The columns follow the scroll area's whole width, so that a scroll bar coming
    // and going never changes their number.
    m_scroll->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    // The signals are connected before load() is called at the end, so that none can be missed.
    connect(m_list, &SelectorList::loaded, this, &SelectorsPage::showAll);
    connect(m_list, &SelectorList::added, this, [this](const zuel::SelectorConfig& selector) {
        m_cards.insert(QString::fromStdString(selector.tag()), makeCard(selector));
        lay();
    });
    // take() removes the map entry and yields null for a tag without a card, so an unknown tag
    // leads to nothing more than a new layout.
    connect(m_list, &SelectorList::removed, this, [this](const QString& tag) {
        if (QWidget* card = m_cards.take(tag)) {
            m_gridLayout->removeWidget(card);
            card->hide();
            // The card's own delete button asked for this.
            card->deleteLater();
        }
        lay();
    });
    m_list->load();
}

// Without an AskName the button has no effect, and a dialog that returns no name adds nothing. The
// new card is not made here but when m_list emits `added`.
void SelectorsPage::addSelector()
{
    if (!m_askName)
        return;
    // A name in use is refused in the dialog, which keeps what was typed; the list
    // still refuses one that only the store has.
    const TextRefusal refuse = [this](const QString& name) { return m_list->has(name) ? duplicateSelectorNameText() : QString(); };
    if (const std::optional<QString> name = m_askName(this, addSelectorTitle(), refuse))
        m_list->addSelector(*name);
}

// The proxy selector gets its card from the factory handed in, and none if there is no factory, so
// the result can be null. Other selectors get a SelectorCard with its own copy of the context. The
// grid widget is the parent in both cases, and a delete goes to m_list, whose `removed` signal
// then takes the card away.
QWidget* SelectorsPage::makeCard(const zuel::SelectorConfig& selector)
{
    if (selector.tag() == routing::kProxySelectorTag)
        return m_proxyCard ? m_proxyCard(m_grid) : nullptr;
    return new SelectorCard(
        m_context, selector, pushingCallbacks(m_list->pushes()), [this](const QString& tag) { m_list->deleteSelector(tag); }, m_grid);
}

void SelectorsPage::showAll()
{
    for (const zuel::SelectorConfig& selector : m_list->selectors())
        if (QWidget* card = makeCard(selector))
            m_cards.insert(QString::fromStdString(selector.tag()), card);
    lay();
}

// Resizes that keep the column count need no work here, as the grid layout stretches the cards
// itself. The event is passed on, so the scroll area still handles it.
bool SelectorsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize && selectorGridColumns(m_scroll->width()) != m_columns)
        lay();
    return QWidget::eventFilter(watched, event);
}

// Rebuilds the grid from nothing, which closes the gap a removed card leaves and puts a new one at
// its place in the list's order. The column count must be at least 1, since positions are divided
// by it.
void SelectorsPage::lay()
{
    const int previous = m_columns;
    m_columns = selectorGridColumns(m_scroll->width());
    // Deleting the layout items leaves the cards alive; they are added again below.
    while (QLayoutItem* item = m_gridLayout->takeAt(0))
        delete item;
    int at = 0;
    for (const zuel::SelectorConfig& selector : m_list->selectors()) {
        // A selector without a card is skipped and takes up no cell, as `at` counts placed cards.
        // With 2 columns the fifth card has `at` 4 and lands in row 2, column 0, counted from 0.
        QWidget* card = m_cards.value(QString::fromStdString(selector.tag()));
        if (!card)
            continue;
        m_gridLayout->addWidget(card, at / m_columns, at % m_columns, Qt::AlignTop);
        card->show();
        ++at;
    }
    // A grid layout keeps the stretch of columns no longer used, so going from 3 columns to 2 has
    // to set column 2 back to 0, or it would go on claiming a share of the width.
    for (int c = 0; c < std::max(previous, m_columns); ++c)
        m_gridLayout->setColumnStretch(c, c < m_columns ? 1 : 0);
}

}  // namespace kaliro::nodes::selectors
