#pragma once

#include "app/base/replay_stream.h"
#include "app/frame/router/router_state.h"
#include "app/frame/views/shell_view_factories.h"
#include "app/frame/window/window_frame.h"

#include <QStackedWidget>

namespace kaliro::frame {

class AppRouter;
class AppShell;
class PageStack;

// What the router shows: the shell with its branches, and above it, covering the shell
// and its navigation, the pages of the root navigator, each with a way back.
class RouterOutlet final : public QStackedWidget {
    Q_OBJECT
public:
    RouterOutlet(AppRouter& router, WindowFrame& window, const ShellViewFactories& factories, QWidget* parent = nullptr);

    AppShell* shell() const { return m_shell; }
    PageStack* rootPages() const { return m_rootPages; }

private:
    void showState(const RouterState& state);

    AppShell* m_shell;
    PageStack* m_rootPages;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
