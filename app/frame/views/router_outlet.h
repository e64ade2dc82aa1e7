#pragma once

#include "app/base/replay_stream.h"
#include "app/base/views/form_dialog.h"
#include "app/frame/router/router_state.h"
#include "app/frame/views/shell_view_factories.h"
#include "app/frame/window/window_frame.h"

#include <QStackedWidget>

#include <vector>

namespace kaliro::frame {

class AppRouter;
class AppShell;
class PageStack;

// What the router shows: the shell with its branches, and above it, covering the shell
// and its navigation, the pages of the root navigator, each with a way back. Forms shown
// as pages (narrow windows) stand above both until they close.
class RouterOutlet final : public QStackedWidget, public PageNavigator {
    Q_OBJECT
public:
    RouterOutlet(AppRouter& router, WindowFrame& window, const ShellViewFactories& factories, QWidget* parent = nullptr);

    AppShell* shell() const { return m_shell; }
    PageStack* rootPages() const { return m_rootPages; }

    void pushPage(QWidget* page) override;
    void removePage(QWidget* page) override;

private:
    void showState(const RouterState& state);
    void showTop();

    AppShell* m_shell;
    PageStack* m_rootPages;
    std::vector<QWidget*> m_formPages;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
