/*
 * Frames the application's pages with navigation that suits the width. showState takes in router
 * states: it fills the page stacks, picks the current one and remembers the destination.
 * resizeEvent calls build when the width asks for another layout, and build moves the pages and
 * the home panel into a new frame. A chosen entry goes out to the router through choose, and the
 * selection follows with the next showState. The stacks and the home panel drawer are shared by
 * the layouts, while the navigation and the connection button are made anew for each frame.
 */
#include "app/frame/views/app_shell.h"

#include "app/frame/router/app_router.h"
#include "app/frame/views/compact_navigation_rail.h"
#include "app/frame/views/compact_title_bar.h"
#include "app/frame/views/drag_area.h"
#include "app/frame/views/home_panel_drawer.h"
#include "app/frame/views/navigation_control.h"
#include "app/frame/views/page_stack.h"
#include "app/frame/views/side_drawer.h"
#include "app/frame/views/title_bar.h"
#include "app/frame/views/wide_navigation_drawer.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

constexpr int kDragStripHeight = 48;
constexpr int kBottomBarHeight = 80;
// The floating button's distance from the page's right edge and from the bottom bar.
constexpr int kFloatingMargin = 16;

QFrame* divider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty(orientation == Qt::Horizontal ? "divider" : "verticalDivider", true);
    return line;
}

// The layout is installed on the widget at once, so whatever is added later is reparented
// immediately; the builders rely on this for ownership.
QBoxLayout* bareLayout(QBoxLayout::Direction direction, QWidget* widget)
{
    auto* layout = new QBoxLayout(direction, widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Keeps the floating button at the bottom right of its frame, above the bottom bar.
class FloatingPlacement final : public QObject {
public:
    // As a child of the button it is destroyed with it. The frame is held by a bare pointer, so
    // the button must not outlive the frame.
    FloatingPlacement(QWidget* button, QWidget* frame) : QObject(button), m_button(button), m_frame(frame)
    {
        frame->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // No layout manages the button, so it is placed again whenever the frame changes size or
        // appears. Returning false lets the frame still handle the event.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            place();
        return false;
    }
    void place()
    {
        const QSize size = m_button->sizeHint().expandedTo(m_button->minimumSize());
        // With a frame of 500 by 700 and a button of 56 by 56, x is 500 - 56 - 16 = 428 and y is
        // 700 - 80 - 56 - 16 = 548.
        m_button->setGeometry(m_frame->width() - size.width() - kFloatingMargin,
                              m_frame->height() - kBottomBarHeight - size.height() - kFloatingMargin, size.width(), size.height());
        m_button->raise();
    }

private:
    QWidget* m_button;
    QWidget* m_frame;
};

}  // namespace

// The router, window and factories are kept by reference and must outlive the shell.
AppShell::AppShell(AppRouter& router, WindowFrame& window, const ShellViewFactories& factories, QWidget* parent)
    : QWidget(parent), m_router(router), m_window(window), m_factories(factories), m_pages(new QStackedWidget(this)),
      m_homePanelDrawer(new HomePanelDrawer(factories.homePanel, this))
{
    setObjectName(QStringLiteral("appShell"));
    bareLayout(QBoxLayout::TopToBottom, this);
    // For the window's width: the shell has no size of its own until the window lays it
    // out, and a layout built for that one would be replaced at the first resize.
    build(shellLayoutFor(QWidget::window()->width()));
}

void AppShell::showState(const RouterState& state)
{
    // Stacks are only added, so index i stays the same branch for the shell's life and its pages
    // survive a switch to another branch.
    while (m_branches.size() < state.branchStacks.size()) {
        auto* stack = new PageStack(m_factories, false, {}, m_pages);
        m_pages->addWidget(stack);
        m_branches.push_back(stack);
    }
    for (std::size_t i = 0; i < state.branchStacks.size(); ++i)
        m_branches[i]->setEntries(state.branchStacks[i]);
    // Without a branch the stack shown before stays current; a branch that has no stack makes at()
    // throw.
    if (state.branch)
        m_pages->setCurrentWidget(m_branches.at(static_cast<std::size_t>(*state.branch)));
    // Kept as a member because build must select it again in each new navigation control.
    m_destination = state.destination;
    selectCurrent();
}

void AppShell::selectCurrent()
{
    // The bottom bar always shows a selection: the first entry when no destination matches.
    const bool bar = m_layout == ShellLayout::navigationBar;
    m_navigation->setSelected(bar ? m_destination.value_or(kNaviDestinations.front()) : m_destination);
}

QWidget* AppShell::currentPage() const
{
    // The cast holds because showState puts nothing but PageStacks into m_pages; before its first
    // call there is no current widget.
    auto* stack = static_cast<PageStack*>(m_pages->currentWidget());
    return stack ? stack->top() : nullptr;
}

void AppShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const ShellLayout wanted = shellLayoutFor(width());
    if (wanted != m_layout || !m_built)
        build(wanted);
}

void AppShell::build(ShellLayout wanted)
{
    // The pages and the home panel outlive every layout: take them out of the old one.
    m_pages->setParent(this);
    // Both must leave the old frame before it is deleted, or they would be destroyed with it as
    // its children.
    m_homePanelDrawer->setParent(this);
    if (m_frame) {
        // Deletion waits for the event loop, so the old frame is hidden now to keep it from
        // showing beside the new one.
        m_frame->hide();
        m_frame->deleteLater();
    }
    // Set before the builders run: makeConnectionButton takes its look from m_layout, and
    // selectCurrent reads it too.
    m_layout = wanted;
    m_built = true;
    switch (wanted) {
    case ShellLayout::navigationDrawer: m_frame = buildWithDrawer(); break;
    case ShellLayout::navigationRail: m_frame = buildWithRail(); break;
    case ShellLayout::navigationBar: m_frame = buildWithBar(); break;
    }
    layout()->addWidget(m_frame);
    // Changing a widget's parent hides it, so both need an explicit show. Inside a closed side
    // drawer this only clears the hidden flag, and the home panel still waits for its first real
    // show event.
    m_pages->show();
    m_homePanelDrawer->show();
    // Each build makes a new navigation control, so this connects once per control and no choice
    // is delivered twice.
    connect(m_navigation, &NavigationControl::destinationChosen, this, &AppShell::choose);
    selectCurrent();
}

QWidget* AppShell::buildWithDrawer()
{
    auto* frame = new QWidget(this);
    QBoxLayout* row = bareLayout(QBoxLayout::LeftToRight, frame);
    auto* drawer = new WideNavigationDrawer(makeConnectionButton(frame), frame);
    m_navigation = drawer->navigation();
    row->addWidget(drawer);
    row->addWidget(divider(Qt::Vertical, frame));

    auto* column = new QWidget(frame);
    QBoxLayout* columnLayout = bareLayout(QBoxLayout::TopToBottom, column);
    // The strip above the pages moves the window; the stretch in it pushes the window buttons
    // right and leaves the rest free to drag.
    auto* strip = new DragArea(m_window, column);
    strip->setObjectName(QStringLiteral("dragStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedHeight(kDragStripHeight);
    QBoxLayout* stripLayout = bareLayout(QBoxLayout::LeftToRight, strip);
    stripLayout->setContentsMargins(0, 0, 10, 0);
    stripLayout->addStretch(1);
    stripLayout->addWidget(new TitleBar(m_window, strip));
    columnLayout->addWidget(strip);
    columnLayout->addWidget(divider(Qt::Horizontal, column));

    auto* content = new QWidget(column);
    QBoxLayout* contentLayout = bareLayout(QBoxLayout::LeftToRight, content);
    auto* pageColumn = new QWidget(content);
    QBoxLayout* pageLayout = bareLayout(QBoxLayout::TopToBottom, pageColumn);
    pageLayout->addSpacing(10);
    pageLayout->addWidget(m_pages, 1);
    contentLayout->addWidget(pageColumn, 1);
    contentLayout->addWidget(divider(Qt::Vertical, content));
    contentLayout->addWidget(m_homePanelDrawer);
    columnLayout->addWidget(content, 1);
    row->addWidget(column, 1);
    // The previous side drawer may live until its frame's deferred deletion, so the pointer is
    // cleared by hand rather than left to QPointer.
    m_sideDrawer = nullptr;
    return frame;
}

QWidget* AppShell::buildWithRail()
{
    auto* frame = new QWidget(this);
    QBoxLayout* column = bareLayout(QBoxLayout::TopToBottom, frame);
    column->addWidget(compactTitleBar());
    auto* content = new QWidget(frame);
    QBoxLayout* row = bareLayout(QBoxLayout::LeftToRight, content);
    auto* rail = new CompactNavigationRail(makeConnectionButton(content), content);
    m_navigation = rail->navigation();
    row->addWidget(rail);
    row->addWidget(m_pages, 1);
    column->addWidget(content, 1);
    // The side drawer is a child of the frame but not in its layout, so it takes no room from the
    // pages. It receives the same home panel drawer that the widest layout puts in its row.
    m_sideDrawer = new SideDrawer(frame);
    m_sideDrawer->setPanel(m_homePanelDrawer);
    return frame;
}

QWidget* AppShell::buildWithBar()
{
    auto* frame = new QWidget(this);
    QBoxLayout* column = bareLayout(QBoxLayout::TopToBottom, frame);
    column->addWidget(compactTitleBar());
    column->addWidget(m_pages, 1);
    auto* bottomBar = new QWidget(frame);
    bottomBar->setObjectName(QStringLiteral("navigationBar"));
    bottomBar->setAttribute(Qt::WA_StyledBackground);
    bottomBar->setFixedHeight(kBottomBarHeight);
    m_navigation = new NavigationControl(NavigationControl::Form::bar, bottomBar);
    bareLayout(QBoxLayout::LeftToRight, bottomBar)->addWidget(m_navigation);
    column->addWidget(bottomBar);
    // The button stays out of the column and floats over the pages; the placement object belongs
    // to the button, so the pointer need not be kept.
    new FloatingPlacement(makeConnectionButton(frame), frame);
    m_sideDrawer = new SideDrawer(frame);
    m_sideDrawer->setPanel(m_homePanelDrawer);
    return frame;
}

QWidget* AppShell::compactTitleBar()
{
    // Made without a parent: the caller's addWidget must follow to give it an owner.
    auto* bar = new CompactTitleBar(m_window);
    // The member is read at the click, not now, because the builders make the side drawer after
    // this bar.
    connect(bar, &CompactTitleBar::homePanelRequested, this, [this] {
        if (m_sideDrawer)
            m_sideDrawer->open();
    });
    return bar;
}

QWidget* AppShell::makeConnectionButton(QWidget* parent)
{
    const ConnectionButtonLook look = connectionButtonLook(m_layout);
    m_connectionButton = m_factories.connectionButton(look.size, look.raised, parent);
    return m_connectionButton;
}

void AppShell::choose(NaviDestination destination) { m_router.go(naviDestinationPath(destination)); }

}  // namespace kaliro::frame
