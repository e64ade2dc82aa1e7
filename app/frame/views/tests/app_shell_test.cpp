/*
 * Runs the real root widget in a test window and checks what it shows as the width, route,
 * language and theme change and as buttons are clicked. The fixture wraps two of the placeholder
 * factories, so tests can count the home panels made and read the size and raised flag of each
 * connection button asked for. Its resize and choose helpers drain the event queue before they
 * return, so checks after them read a settled state. Many checks compare widget pointers, because
 * keeping the same object is the point, not just showing the same text.
 */
#include "app/frame/root/tests/root_fixture.h"

#include "app/base/views/theme.h"

#include "app/frame/router/app_router.h"
#include "app/frame/router/app_routes.h"
#include "app/frame/router/route_config.h"
#include "app/frame/views/app_root.h"
#include "app/frame/views/app_shell.h"
#include "app/frame/views/home_panel_drawer.h"
#include "app/frame/views/navigation_control.h"
#include "app/frame/views/page_stack.h"
#include "app/frame/views/placeholder_page.h"
#include "app/frame/views/router_outlet.h"
#include "app/frame/views/side_drawer.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::frame::testing {
namespace {

// One call of the connection button factory. The equality operator lets a test compare a single
// request or the whole recorded list.
struct ButtonRequest {
    Size size;
    bool raised;
    bool operator==(const ButtonRequest&) const = default;
};

// The real root in a window of its own, over its own route table holder and router.
class AppShellTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        // The root is made and sized while the window is still hidden, so the first shown layout
        // is the one for 1000 pixels, between the narrow and the widest cases.
        makeRoot(window);
        resize(1000);
        window.show();
        testenv::drainEvents();
    }
    // The root filling `parent`, its connection buttons recorded.
    void makeRoot(QWidget& parent)
    {
        ShellViewFactories factories = placeholderViewFactories();
        // The placeholder factory is copied out before the member is replaced. The wrapper calls
        // that copy; calling the member instead would lead back into the wrapper.
        auto makePanel = factories.homePanel;
        factories.homePanel = [this, makePanel](QWidget* panelParent) {
            ++homePanelsMade;
            return makePanel(panelParent);
        };
        auto makeButton = factories.connectionButton;
        factories.connectionButton = [this, makeButton](Size size, bool raised, QWidget* buttonParent) {
            buttonRequests.push_back({size, raised});
            return makeButton(size, raised, buttonParent);
        };
        auto* layout = new QVBoxLayout(&parent);
        layout->setContentsMargins(0, 0, 0, 0);
        root = new AppRoot(&parent, std::make_unique<AppRootState>(services()), factories, routes, router);
        layout->addWidget(root);
    }
    void TearDown() override
    {
        // The root must go before the fixture's members do. They are destroyed in reverse order,
        // router and routes before the window, so a root left to its parent window would outlive
        // the router it uses. After a test that has set root to null this does nothing.
        delete root;
        RootTest::TearDown();
    }

    void resize(int width)
    {
        window.resize(width, 720);
        testenv::drainEvents();
    }
    AppShell& shell() { return *root->routerOutlet().shell(); }
    QString shownName()
    {
        // Pages above the shell count as shown when the outlet's current widget is the root page
        // stack; otherwise the shell's current page does. A page that is not a placeholder gives
        // an empty name, which fails a comparison with a real one.
        QWidget* shown = root->routerOutlet().currentWidget() == root->routerOutlet().rootPages() ? root->routerOutlet().rootPages()->top()
                                                                                                  : shell().currentPage();
        auto* placeholder = qobject_cast<PlaceholderPage*>(shown);
        return placeholder ? placeholder->name() : QString();
    }
    void choose(NaviDestination destination)
    {
        // Goes through a real click on the entry, so the button's wiring to the router is tested
        // too.
        QTest::mouseClick(shell().navigation()->button(destination), Qt::LeftButton);
        testenv::drainEvents();
    }
    // Judged by the panel drawer's parent, so it holds whether the side drawer is open or closed.
    // A shell without a side drawer gives false.
    bool homePanelInSideDrawer() { return shell().sideDrawer() && shell().homePanelDrawer()->parentWidget() == shell().sideDrawer(); }

    QWidget window;
    RouteConfig routes;
    AppRouter router{routes};
    AppRoot* root = nullptr;
    std::vector<ButtonRequest> buttonRequests;
    int homePanelsMade = 0;
};

TEST_F(AppShellTest, TheWidthPicksTableLayoutConnectionButtonAndHomePanelPlace)
{
    struct Case {
        int width;
        const RouteTable* table;
        ShellLayout layout;
        ButtonRequest button;
        bool homePanelInSideDrawer;
    };
    // The pairs 1600 and 1599, and 599 and 600, sit on either side of the two breakpoints. The
    // order makes every step change the layout: drawer, rail, bar, rail, drawer. The route table
    // changes only on the steps 1599 to 599 and 599 to 600, so both kinds of switch are covered.
    const Case cases[] = {
        {1600, &wideRoutes(), ShellLayout::navigationDrawer, {Size::large, false}, false},
        {1599, &wideRoutes(), ShellLayout::navigationRail, {Size::small, false}, true},
        {599, &narrowRoutes(), ShellLayout::navigationBar, {Size::middle, true}, true},
        {600, &wideRoutes(), ShellLayout::navigationRail, {Size::small, false}, true},
        {1700, &wideRoutes(), ShellLayout::navigationDrawer, {Size::large, false}, false},
    };
    RouterOutlet* outlet = &root->routerOutlet();
    QWidget* homePanel = shell().homePanelDrawer()->homePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        resize(c.width);
        EXPECT_EQ(root->state().layoutModel().width, c.width);
        EXPECT_EQ(&routes.table(), c.table);
        EXPECT_EQ(shell().shellLayout(), c.layout);
        ASSERT_FALSE(buttonRequests.empty());
        // The last request belongs to the layout now shown; earlier entries come from the widths
        // before it.
        EXPECT_EQ(buttonRequests.back(), c.button);
        EXPECT_EQ(homePanelInSideDrawer(), c.homePanelInSideDrawer);
        // Visible exactly when it is not in the side drawer: at 1600 the flag is false and the
        // panel must show, at 1599 the flag is true and it must not, as the side drawer is closed.
        EXPECT_TRUE(shell().homePanelDrawer()->isVisibleTo(&window) != c.homePanelInSideDrawer);
        // One router output, in the one window and tray host, and one home panel throughout.
        EXPECT_EQ(&root->routerOutlet(), outlet);
        EXPECT_EQ(outlet->parentWidget(), &root->windowTrayHost());
        EXPECT_EQ(shell().homePanelDrawer()->homePanel(), homePanel);
        EXPECT_EQ(shownName(), QStringLiteral("Nodes"));
    }
}

TEST_F(AppShellTest, AWindowSizedBeforeTheRootIsMadeGetsOneLayout)
{
    // The program's window has its size before the root is made in it: the shell is
    // built once, for that width, not first for its own unsized width and again when
    // the window is shown.
    delete root;
    // Drops the requests of the fixture's first root, so the list holds only what the new one asks
    // for.
    buttonRequests.clear();
    QWidget wide;
    wide.resize(1700, 720);
    makeRoot(wide);
    wide.show();
    testenv::drainEvents();
    EXPECT_EQ(shell().shellLayout(), ShellLayout::navigationDrawer);
    // Compares the whole list, not just its last entry: a first build for another width would
    // leave a second request in it.
    EXPECT_EQ(buttonRequests, (std::vector<ButtonRequest>{{Size::large, false}}));
    // Before its window goes: the fixture has no root left to delete.
    delete root;
    root = nullptr;
}

TEST_F(AppShellTest, TheRootLocationShowsTheNodes)
{
    // Leaves the nodes first; they are shown from the start, so without this step the redirect
    // from the root location would prove nothing.
    router.go(QStringLiteral("/log"));
    router.go(QStringLiteral("/"));
    testenv::drainEvents();
    EXPECT_EQ(router.state().location, QStringLiteral("/node"));
    EXPECT_EQ(shownName(), QStringLiteral("Nodes"));
    EXPECT_EQ(shell().navigation()->selected(), NaviDestination::outbound);
}

TEST_F(AppShellTest, ABranchKeepsItsPagesWhileAnotherIsShown)
{
    QWidget* nodes = shell().currentPage();
    ASSERT_NE(nodes, nullptr);
    choose(NaviDestination::log);
    EXPECT_EQ(shownName(), QStringLiteral("Connection log"));
    EXPECT_EQ(shell().navigation()->selected(), NaviDestination::log);
    // The change to the narrow table happens while the log is shown. The nodes page must therefore
    // survive a table switch as well as two changes of branch, and the pointer check at the end
    // would catch a page made anew.
    resize(480);
    choose(NaviDestination::route);
    choose(NaviDestination::outbound);
    EXPECT_EQ(shell().currentPage(), nodes);
}

TEST_F(AppShellTest, ATableSwitchKeepsTheSettingsItem)
{
    // At the fixture's 1000 pixels the item opens inside the shell, under a name that includes the
    // section. The name without it tells the narrow form apart below.
    router.go(QStringLiteral("/setting/general"));
    testenv::drainEvents();
    EXPECT_EQ(shownName(), QStringLiteral("Settings: General"));

    // Narrow: the item opens above the shell and its navigation, with a way back.
    resize(480);
    EXPECT_EQ(root->routerOutlet().currentWidget(), root->routerOutlet().rootPages());
    EXPECT_EQ(shownName(), QStringLiteral("General"));
    auto* page = qobject_cast<PlaceholderPage*>(root->routerOutlet().rootPages()->top());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->backButton(), nullptr);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    testenv::drainEvents();
    EXPECT_EQ(router.state().location, QStringLiteral("/setting"));
    EXPECT_EQ(root->routerOutlet().currentWidget(), &shell());
    EXPECT_EQ(shownName(), QStringLiteral("Settings"));

    // Opens the item again from the narrow settings list, to test the switch in the other
    // direction: on widening it must move from the root pages back into the shell.
    router.push(QStringLiteral("/setting/general"));
    testenv::drainEvents();
    EXPECT_EQ(shownName(), QStringLiteral("General"));
    resize(1000);
    EXPECT_EQ(root->routerOutlet().currentWidget(), &shell());
    EXPECT_EQ(shownName(), QStringLiteral("Settings: General"));
}

TEST_F(AppShellTest, ChoosingSettingsOnAWideWindowLeadsBackToTheAccount)
{
    // Starts on an item other than the account, so that ending on the account can only come from
    // the click.
    router.go(QStringLiteral("/setting/general"));
    testenv::drainEvents();
    choose(NaviDestination::settings);
    EXPECT_EQ(router.state().location, QStringLiteral("/setting/account"));
    EXPECT_EQ(shownName(), QStringLiteral("Settings: Account"));
}

TEST_F(AppShellTest, ALanguageChangeRelabelsInPlace)
{
    // One width for each form of the navigation: bar at 480, rail at 1000, drawer at 1700.
    for (const int width : {480, 1000, 1700}) {
        SCOPED_TRACE(width);
        resize(width);
        // Each pass ends in Chinese, so the next has to begin by going back to English.
        root->state().setLocale(Language::english);
        QWidget* page = shell().currentPage();
        QToolButton* nodesEntry = shell().navigation()->button(NaviDestination::outbound);
        EXPECT_EQ(nodesEntry->text(), QStringLiteral("Node"));
        root->state().setLocale(Language::chinese);
        // Read without draining events: the relabelling has to be done by the time setLocale
        // returns. The entry pointer was taken before the change, so a navigation that made new
        // buttons would not pass by chance.
        EXPECT_EQ(nodesEntry->text(), QStringLiteral("节点"));
        EXPECT_EQ(shell().navigation()->button(NaviDestination::settings)->text(), QStringLiteral("设置"));
        EXPECT_EQ(shownName(), QStringLiteral("节点"));
        EXPECT_EQ(shell().currentPage(), page);
    }
    root->state().setLocale(Language::english);
}

TEST_F(AppShellTest, AThemeChangeRestylesTheOpenPage)
{
    choose(NaviDestination::route);
    QWidget* page = shell().currentPage();
    root->state().setThemeMode(ThemeMode::dark);
    testenv::drainEvents();
    EXPECT_TRUE(paletteIsDark(QApplication::palette()));
    EXPECT_EQ(shell().currentPage(), page);
    // The application palette is shared by the whole process, so this step both tests the way back
    // and leaves the palette light at the end.
    root->state().setThemeMode(ThemeMode::light);
    testenv::drainEvents();
    EXPECT_FALSE(paletteIsDark(QApplication::palette()));
    EXPECT_EQ(shell().currentPage(), page);
}

// The home panel in the closed side drawer is made when the drawer first opens, once.
TEST_F(AppShellTest, TheHomePanelDrawerOpensFromTheTitleBarAndClosesOnAnOutsideClick)
{
    // At the fixture's width the panel belongs to the closed side drawer, so showing the window
    // has not made one.
    EXPECT_EQ(homePanelsMade, 0);
    for (const int width : {480, 1000}) {
        SCOPED_TRACE(width);
        resize(width);
        auto* open = shell().findChild<QToolButton*>(QStringLiteral("homePanelButton"));
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
        SideDrawer* drawer = shell().sideDrawer();
        ASSERT_TRUE(drawer->isOpen());
        // The first pass makes the panel; the second, after a change of layout, must find the same
        // one, so the count stays at 1.
        EXPECT_EQ(homePanelsMade, 1);
        EXPECT_TRUE(shell().homePanelDrawer()->homePanel()->isVisible());
        // A press on the panel leaves it open; one on the dimmed page closes it.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(drawer->width() - 20, 200));
        EXPECT_TRUE(drawer->isOpen());
        // The panel lies at the drawer's right edge, so x = 20 falls on the dimmed part while
        // width() - 20 fell on the panel, at both widths.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(20, 200));
        EXPECT_FALSE(drawer->isOpen());
    }
}

}  // namespace
}  // namespace kaliro::frame::testing
