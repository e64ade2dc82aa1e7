/*
 * Builds the subscription page once and then keeps it current from three sides. The controller's
 * stream drives the update-all button, the store's watch replaces the rows, and resizing or the
 * switch runs layOut(), which moves the same interval controls between two places. User actions
 * leave through the controller, except pinning and deleting, which go to the node list; the rows
 * are not changed on the spot but rebuilt when the watch delivers a new list.
 */
#include "app/nodes/views/subscriptions_panel.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/views/theme_icons.h"
#include "app/base/views/toggle_switch.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/nodes/update_interval.h"
#include "app/base/views/busy_spinner.h"
#include "app/nodes/views/node_icons.h"
#include "app/nodes/views/subscription_edit_dialog.h"
#include "app/nodes/views/subscription_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace kaliro::nodes {
namespace {

// Wide enough to be fixed, so the slider does not change length as the interval's text does.
constexpr int kValueWidth = 80;

// `index` must be a valid position in updateIntervalChoices(), as the slider's range ensures.
QString intervalTextAt(int index)
{
    return formatUpdateInterval(updateIntervalChoices().at(index), currentLocalizations().value_or(AppLocalizations{}));
}

}  // namespace

// An unknown width counts as narrow. The limit is inclusive: 600 is narrow, 601 is wide.
bool isNarrowSubscriptionsPanel(const LayoutModel& layout) { return !layout.width || *layout.width <= 600; }

// The context's subscriptions, dao, prefs and layout are used without a check, so they must be
// set, and what the pointers refer to must outlive the panel. The factory for the add-nodes card
// may be left empty.
SubscriptionsPanel::SubscriptionsPanel(SubscriptionsPanelContext context, QWidget* parent)
    : QWidget(parent),
      m_context(std::move(context)),
      m_autoUpdate(m_context.prefs->autoUpdate()),
      m_intervalIndex(nearestIntervalIndex(m_context.prefs->updateInterval()))
{
    setObjectName(QStringLiteral("subscriptionsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(8);

    // The switch row; the interval controls move between it and the block below it.
    auto* switchLine = new QWidget(this);
    switchLine->setFixedHeight(48);
    m_switchRow = new QHBoxLayout(switchLine);
    m_switchRow->setContentsMargins(0, 0, 0, 0);
    m_switchRow->setSpacing(12);
    m_autoLabel = new QLabel(tr2(QStringLiteral("Auto Update"), QStringLiteral("自动更新")), switchLine);
    m_switch = new ToggleSwitch(switchLine);
    m_switch->setChecked(m_autoUpdate);
    m_intervalLabel = new QLabel(tr2(QStringLiteral("Update Interval"), QStringLiteral("更新间隔")), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    // The slider's value is a position in the list of choices, not a time: six choices give the
    // range 0 to 5. A page step of 1 makes a click on the groove move by one choice.
    m_slider->setRange(0, int(updateIntervalChoices().size()) - 1);
    m_slider->setPageStep(1);
    // Set before the signals are connected, so showing the stored interval does not commit it
    // again.
    m_slider->setValue(m_intervalIndex);
    m_intervalValue = new QLabel(intervalTextAt(m_intervalIndex), this);
    m_intervalValue->setFixedWidth(kValueWidth);
    m_intervalValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(switchLine);

    m_narrowBlock = new QWidget(this);
    m_narrowColumn = new QVBoxLayout(m_narrowBlock);
    m_narrowColumn->setContentsMargins(0, 0, 0, 0);
    m_narrowLine = new QHBoxLayout;
    m_narrowColumn->addLayout(m_narrowLine);
    column->addWidget(m_narrowBlock);

    auto* actions = new QHBoxLayout;
    // Icon (or spinner) and label laid out inside the button, so that the label stays put
    // while the spinner turns.
    auto* updateAll = new QPushButton(this);
    updateAll->setProperty("variant", QStringLiteral("tonal"));
    auto* content = new QHBoxLayout(updateAll);
    content->setContentsMargins(14, 0, 16, 0);
    content->setSpacing(8);
    m_updateAllIcon = new QLabel(updateAll);
    m_updateAllIcon->setPixmap(themedIcon(icons::refresh, QApplication::palette().color(QPalette::Text), 18).pixmap(18, 18));
    m_updateAllSpinner = new BusySpinner(18, updateAll);
    m_updateAllSpinner->hide();
    auto* label = new QLabel(tr2(QStringLiteral("Update"), QStringLiteral("更新")), updateAll);
    // Otherwise the icon and the label would take the presses meant for the button beneath them.
    for (QWidget* part : {static_cast<QWidget*>(m_updateAllIcon), static_cast<QWidget*>(label)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->addWidget(m_updateAllIcon);
    content->addWidget(m_updateAllSpinner);
    content->addWidget(label);
    // A push button sizes itself by its own text, which is empty here, so the minimum comes from
    // the inner layout. The hidden spinner is not counted, but it is made for the same 18 pixels
    // as the icon it replaces.
    updateAll->setMinimumSize(content->sizeHint().width(), 36);
    m_updateAll = updateAll;
    connect(updateAll, &QPushButton::clicked, this, [this] { m_context.subscriptions->add(UpdateAllSubscriptionsEvent{}); });
    actions->addWidget(updateAll);
    actions->addSpacing(8);
    actions->addStretch();
    // The factory may be missing or may return null; both leave the row without the card.
    if (m_context.addNodesButton)
        if (QWidget* add = m_context.addNodesButton(this))
            actions->addWidget(add);
    column->addLayout(actions);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listArea = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listArea);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    m_emptyText = new QLabel(tr2(QStringLiteral("No subscriptions yet"), QStringLiteral("还没有订阅")), m_listArea);
    m_emptyText->setProperty("textStyle", QStringLiteral("secondary"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->hide();
    // The list's fixed tail is this text and then the stretch; showRows() inserts the rows in
    // front of them.
    m_list->addWidget(m_emptyText);
    m_list->addStretch();
    scroll->setWidget(m_listArea);
    // The rows' own outlines and highlight, from the palette.
    m_listArea->setStyleSheet(QStringLiteral("QFrame#subscriptionRow[pinned=\"true\"] { background: palette(alternate-base); }"));
    column->addWidget(scroll, 1);

    // m_autoUpdate changes before layOut(), which reads it to show or hide the interval controls.
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) {
        m_autoUpdate = on;
        layOut();
        m_context.subscriptions->switchAutoUpdate(on);
    });
    // A drag changes only the text and the tooltip on its way; the interval is committed once,
    // when the handle is released.
    connect(m_slider, &QSlider::valueChanged, this, [this](int index) {
        m_intervalIndex = index;
        m_intervalValue->setText(intervalTextAt(index));
        m_slider->setToolTip(intervalTextAt(index));
        if (!m_slider->isSliderDown())
            commitInterval();  // keys and clicks on the groove end at once
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { commitInterval(); });

    m_stateSubscription = m_context.subscriptions->stream().subscribe(
        this, [this](const SubscriptionsState& state) { showUpdatingAll(state.updatingAll); });
    // The watch is kept in a member next to its subscription. On a store error the rows stay as
    // they are, and the list does not count as loaded by it.
    m_watch = m_context.dao->watchSubscriptions();
    m_watchSubscription = m_watch->subscribe(
        this, [this](const QList<store::SubscriptionGroup>& rows) { showRows(rows); }, [](const store::StoreError&) {});
    // Last, since it places controls that so far only have a parent and no position in a layout.
    layOut();
}

QString SubscriptionsPanel::intervalText() const { return m_intervalValue->text(); }
QWidget& SubscriptionsPanel::updateAllButton() { return *m_updateAll; }
bool SubscriptionsPanel::intervalShown() const { return m_autoUpdate; }

// Looked up among the list area's direct children, so there is no second list to keep in step.
// They come in the order showRows() made them, which is the order on screen.
QList<SubscriptionRow*> SubscriptionsPanel::rows() const
{
    return m_listArea->findChildren<SubscriptionRow*>(Qt::FindDirectChildrenOnly);
}

void SubscriptionsPanel::commitInterval()
{
    m_context.subscriptions->changeUpdateInterval(updateIntervalChoices().at(m_intervalIndex));
}

void SubscriptionsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The event only prompts a new look: the choice of layout rests on the width in the layout
    // model, not on the panel's own.
    layOut();
}

// Can run any number of times, as it starts by emptying the three layouts. Deleting a widget's
// layout item leaves the widget alone, but the interval line is a layout and its own item, so
// deleting that would destroy m_narrowLine.
void SubscriptionsPanel::layOut()
{
    m_narrow = isNarrowSubscriptionsPanel(*m_context.layout);
    // Take everything out (spacers go, widgets and the interval line stay), then put
    // it where this width wants it.
    for (QLayout* layout : {static_cast<QLayout*>(m_switchRow), static_cast<QLayout*>(m_narrowLine),
                            static_cast<QLayout*>(m_narrowColumn)})
        while (QLayoutItem* item = layout->takeAt(0))
            if (!item->layout())
                delete item;
    // Taking the line out cleared its parent, so it can be added again. It goes in before the
    // slider, which then sits below it.
    m_narrowColumn->addLayout(m_narrowLine);
    m_switchRow->addWidget(m_autoLabel);
    if (m_narrow) {
        m_switchRow->addStretch();
        m_switchRow->addWidget(m_switch);
        m_narrowLine->addWidget(m_intervalLabel);
        m_narrowLine->addStretch();
        m_narrowLine->addWidget(m_intervalValue);
        m_narrowColumn->addWidget(m_slider);
    } else {
        m_switchRow->addWidget(m_switch);
        m_switchRow->addSpacing(16);
        m_switchRow->addWidget(m_intervalLabel);
        m_switchRow->addWidget(m_slider, 1);
        m_switchRow->addWidget(m_intervalValue);
        // With the interval controls hidden nothing else stretches, and this keeps the label and
        // the switch at the left.
        if (!m_autoUpdate)
            m_switchRow->addStretch();
    }
    // Hidden in the wide layout too, where the block is empty and would still cost the column's
    // spacing.
    m_narrowBlock->setVisible(m_narrow && m_autoUpdate);
    // Comes after the moves, because adding a widget to the other layout gives it a new parent,
    // and that hides it.
    for (QWidget* w : {static_cast<QWidget*>(m_intervalLabel), static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_intervalValue)})
        w->setVisible(m_autoUpdate);
}

void SubscriptionsPanel::showUpdatingAll(bool updating)
{
    m_updateAll->setEnabled(!updating);
    m_updateAllIcon->setVisible(!updating);
    m_updateAllSpinner->setVisible(updating);
}

// Takes the list by value because it sorts it in place. Every call replaces all the rows, so a
// SubscriptionRow pointer from rows() is good only until the next list.
void SubscriptionsPanel::showRows(QList<store::SubscriptionGroup> subscriptions)
{
    // Pinned first; within each group in the order they were added.
    std::stable_sort(subscriptions.begin(), subscriptions.end(), [](const store::SubscriptionGroup& a, const store::SubscriptionGroup& b) {
        // Ids 1, 2 and 3 with only 3 pinned come out as 3, 1, 2.
        return a.placeOnTop != b.placeOnTop ? a.placeOnTop : a.id < b.id;
    });
    // Deleted at once, not later: each row leaves the layout as it goes, so the new ones can be
    // counted from position 0.
    for (SubscriptionRow* row : rows())
        delete row;
    // The callbacks capture the panel, which is an ancestor of the rows and so outlives them.
    SubscriptionRowActions actions{
        [this](const store::Subscription& s) { editSubscription(m_context.formHost, s, *m_context.subscriptions); },
        [this](const store::Subscription& s) { m_context.postToNodeList(ToggleSubscriptionOnTopEvent{s}); },
        [this](const store::Subscription& s) { m_context.postToNodeList(DeleteSubscriptionEvent{s}); },
    };
    int at = 0;
    for (const store::SubscriptionGroup& group : subscriptions)
        m_list->insertWidget(at++, new SubscriptionRow(group.subscription(), *m_context.subscriptions, actions, m_listArea));
    // Decided only here, so the text cannot show before the store has answered with an empty list.
    m_emptyText->setVisible(subscriptions.isEmpty());
    m_loaded = true;
}

}  // namespace kaliro::nodes
