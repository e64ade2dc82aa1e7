#pragma once

#include "app/frame/root/shell_layout.h"
#include "app/frame/router/router_state.h"
#include "app/frame/views/navigation_control.h"
#include "app/frame/views/shell_view_factories.h"
#include "app/frame/views/side_drawer.h"
#include "app/frame/window/window_frame.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QStackedWidget;

namespace kaliro::frame {

class AppRouter;
class HomePanelDrawer;
class PageStack;

// The application shell: one page stack per branch, each keeping its pages while another
// is shown, framed by the navigation of the layout its width asks for (see
// shell_layout.h). The layout is built again only when the width crosses into another
// layout; a change of destination only moves the selection. Choosing an entry replaces
// the location with the entry's path.
class AppShell final : public QWidget {
    Q_OBJECT
public:
    AppShell(AppRouter& router, WindowFrame& window, const ShellViewFactories& factories, QWidget* parent = nullptr);

    void showState(const RouterState& state);

    ShellLayout shellLayout() const { return m_layout; }
    // The page shown in the current branch; null before the first route.
    QWidget* currentPage() const;
    PageStack* branchStack(int branch) const { return m_branches.at(static_cast<std::size_t>(branch)); }
    HomePanelDrawer* homePanelDrawer() const { return m_homePanelDrawer; }
    // The drawer the home panel opens in below the widest layout; null in that one.
    SideDrawer* sideDrawer() const { return m_sideDrawer; }
    // The navigation of the current layout.
    NavigationControl* navigation() const { return m_navigation; }
    // The connection button of the current layout.
    QWidget* connectionButton() const { return m_connectionButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(ShellLayout wanted);
    QWidget* buildWithDrawer();
    QWidget* buildWithRail();
    QWidget* buildWithBar();
    QWidget* compactTitleBar();
    QWidget* makeConnectionButton(QWidget* parent);
    void selectCurrent();
    void choose(NaviDestination destination);

    AppRouter& m_router;
    WindowFrame& m_window;
    const ShellViewFactories& m_factories;
    ShellLayout m_layout = ShellLayout::navigationBar;
    bool m_built = false;
    std::optional<NaviDestination> m_destination;
    std::vector<PageStack*> m_branches;
    QStackedWidget* m_pages;
    HomePanelDrawer* m_homePanelDrawer;
    QWidget* m_frame = nullptr;
    QPointer<SideDrawer> m_sideDrawer;
    QPointer<NavigationControl> m_navigation;
    QPointer<QWidget> m_connectionButton;
};

}  // namespace kaliro::frame
