/*
 * Shows the node groups as chips or as a drop-down and sends the user's choice on as events.
 * setGroups is the entry for new data: it stores the groups and the selected name, shows one of
 * the two controls and rebuilds only that one. Clicks and menu entries do not change the stored
 * selection; they go out through m_actions, and the bar follows at the next setGroups call.
 */
#include "app/nodes/views/group_bar.h"

#include "app/base/layout_model.h"
#include "app/base/localization.h"
#include "app/base/views/press_and_hold.h"
#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/group_display_name.h"
#include "app/nodes/views/menu_hover.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kaliro::nodes {

// Only a reference to the actions is kept, so they must outlive the bar.
GroupBar::GroupBar(const NodeListActions& actions, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_chipArea(new QScrollArea(this)), m_dropDown(new QComboBox(this))
{
    setFixedHeight(40);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QWidget(m_chipArea);
    m_chipRow = new QHBoxLayout(strip);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    // The stretch stays the last item of the row and keeps the chips packed to the left;
    // buildChips inserts before it.
    m_chipRow->addStretch();
    m_chipArea->setWidget(strip);
    m_chipArea->setWidgetResizable(true);
    m_chipArea->setFrameShape(QFrame::NoFrame);
    // No scroll bar: in a 40-high row it covers the chips' lower edge. The wheel and
    // a touchpad scroll the chips sideways instead (eventFilter).
    m_chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Wheel events reach the viewport, not the scroll area itself, so the filter has to sit there.
    m_chipArea->viewport()->installEventFilter(this);
    // The chips take the whole free width of the tool row.
    layout->addWidget(m_chipArea, 1);
    m_dropDown->setFixedWidth(100);
    layout->addWidget(m_dropDown);
    layout->addStretch();
    // The activated signal comes only from a user's choice, so setCurrentIndex in buildDropDown
    // sends no event. Entry 0 is "All", which puts group i - 1 at entry i.
    connect(m_dropDown, &QComboBox::activated, this, [this](int i) {
        if (i <= 0)
            m_actions.send(SelectGroupEvent{std::nullopt});
        else if (i - 1 < m_groups.size())
            m_actions.send(SelectGroupEvent{m_groups[i - 1]});
    });
}

bool GroupBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_chipArea->viewport() || event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // The horizontal part of either delta wins if there is one; otherwise vertical movement
    // scrolls sideways.
    const QPoint pixels = wheel->pixelDelta();
    const QPoint angle = wheel->angleDelta();
    // A touchpad gives pixels; a wheel notch (120) moves the chips by about a chip.
    const int step = !pixels.isNull() ? (pixels.x() ? pixels.x() : pixels.y())
                                      : (angle.x() ? angle.x() : angle.y()) * 2 / 3;
    // A notch of 120 gives a step of 80, and subtracting it moves the view 80 pixels back to the
    // left. The scroll bar clamps the value at both ends.
    QScrollBar* bar = m_chipArea->horizontalScrollBar();
    bar->setValue(bar->value() - step);
    // Taking the event keeps the scroll area from handling the same wheel turn again.
    return true;
}

// Reads what setVisible last asked for. With isVisible the answer would be false whenever the bar
// itself is off screen, and setGroups would rebuild the chips for nothing.
bool GroupBar::showsChips() const { return !m_chipArea->isHidden(); }

void GroupBar::setGroups(const QList<store::NodeListGroup>& groups, const std::optional<store::NodeListGroup>& selected,
                         std::optional<double> windowWidth)
{
    std::optional<QString> selectedName = selected ? std::optional(groupName(*selected)) : std::nullopt;
    const bool chips = !isNarrowWindow(LayoutModel{windowWidth});
    // A resize of the same width class keeps the chips and their scroll position.
    if (groups == m_groups && selectedName == m_selectedName && chips == showsChips() && m_built)
        return;
    // Without this flag a first call with no groups and no selection could match the initial state
    // and return before the drop-down got its "All" entry.
    m_built = true;
    m_groups = groups;
    m_selectedName = std::move(selectedName);
    m_chipArea->setVisible(chips);
    m_dropDown->setVisible(!chips);
    if (chips)
        buildChips();
    else
        buildDropDown();
}

void GroupBar::buildChips()
{
    // A deleted widget leaves its layout too, so afterwards only the stretch remains in m_chipRow.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const store::NodeListGroup& group : m_groups) {
        const QString name = groupName(group);
        auto* chip = new QPushButton(groupDisplayName(name), m_chipArea->widget());
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        const bool selected = m_selectedName == name;
        chip->setChecked(selected);
        chip->setContextMenuPolicy(Qt::CustomContextMenu);
        // The captured selected state holds for the life of the chip, because setGroups rebuilds
        // the chips when the selected name changes.
        connect(chip, &QPushButton::clicked, this, [this, group, selected] {
            m_actions.send(SelectGroupEvent{selected ? std::nullopt : std::optional(group)});
        });
        // The menu is a child of the bar, so without WA_DeleteOnClose each opening would leave one
        // more menu behind until the bar goes.
        const auto openMenu = [this, chip, group](QPoint at) {
            QMenu* menu = chipMenu(group, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            followHoverAfter(menu, chip);
            menu->popup(chip->mapToGlobal(at));
        };
        connect(chip, &QPushButton::customContextMenuRequested, this, openMenu);
        new PressAndHold(chip, openMenu);
        // Inserting just before the stretch keeps the chips in the order of m_groups.
        m_chipRow->insertWidget(m_chipRow->count() - 1, chip);
        m_chips.append(chip);
    }
}

void GroupBar::buildDropDown()
{
    m_dropDown->clear();
    m_dropDown->addItem(groupDisplayName(QStringLiteral("all")));
    // Stays 0, the "All" entry, when nothing is selected or the selected name is not among the
    // groups.
    int current = 0;
    for (int i = 0; i < m_groups.size(); ++i) {
        const QString name = groupName(m_groups[i]);
        m_dropDown->addItem(groupDisplayName(name));
        if (m_selectedName == name)
            current = i + 1;
    }
    m_dropDown->setCurrentIndex(current);
}

// The two pointers below point into the caller's group, which may be gone when an entry is
// triggered. The lambdas therefore capture copies.
QMenu* GroupBar::chipMenu(const store::NodeListGroup& group, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const auto* nodeGroup = std::get_if<store::OutboundHandlerGroup>(&group);
    const auto* subscription = std::get_if<store::SubscriptionGroup>(&group);
    if (groupName(group) != QLatin1String("default")) {
        menu->addAction(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), this, [this, group] {
            if (const auto* g = std::get_if<store::OutboundHandlerGroup>(&group))
                m_actions.send(DeleteNodeGroupEvent{*g});
            else if (const auto* s = std::get_if<store::SubscriptionGroup>(&group))
                m_actions.send(DeleteSubscriptionEvent{s->subscription()});
        });
    }
    // Both labels send the same toggle event; only the text depends on the group's present state.
    const QString top = placedOnTop(group) ? tr2(QStringLiteral("Untop"), QStringLiteral("取消置顶"))
                                           : tr2(QStringLiteral("Top"), QStringLiteral("置顶"));
    if (nodeGroup)
        menu->addAction(top, this, [this, g = *nodeGroup] { m_actions.send(ToggleNodeGroupOnTopEvent{g}); });
    else if (subscription)
        menu->addAction(top, this, [this, s = subscription->subscription()] { m_actions.send(ToggleSubscriptionOnTopEvent{s}); });
    return menu;
}

}  // namespace kaliro::nodes
