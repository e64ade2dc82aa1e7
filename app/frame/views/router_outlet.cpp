#include "app/frame/views/router_outlet.h"

#include "app/frame/router/app_router.h"
#include "app/frame/views/app_shell.h"
#include "app/frame/views/page_stack.h"

namespace kaliro::frame {

RouterOutlet::RouterOutlet(AppRouter& router, WindowFrame& window, const ShellViewFactories& factories, QWidget* parent)
    : QStackedWidget(parent), m_shell(new AppShell(router, window, factories, this)),
      m_rootPages(new PageStack(factories, true, [&router] {
          if (router.state().canPop())
              router.pop();
      }, this))
{
    // The layouts' own minimum sizes must not keep the window from narrowing into the
    // next layout: the shell picks the one that fits.
    setMinimumSize(1, 1);
    addWidget(m_shell);
    addWidget(m_rootPages);
    m_subscription = router.states().subscribe(this, [this](const RouterState& state) { showState(state); });
}

void RouterOutlet::showState(const RouterState& state)
{
    m_shell->showState(state);
    m_rootPages->setEntries(state.rootStack);
    setCurrentWidget(m_rootPages->isEmpty() ? static_cast<QWidget*>(m_shell) : m_rootPages);
}

}  // namespace kaliro::frame
