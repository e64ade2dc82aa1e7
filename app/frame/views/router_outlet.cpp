/*
 * Chooses which layer is visible. Each router state goes to the shell and to the root page stack,
 * and showTop() then picks the newest form page, else the root pages if there are any, else the
 * shell; pushing or removing a form runs the same choice.
 */
#include "app/frame/views/router_outlet.h"

#include "app/frame/router/app_router.h"
#include "app/frame/views/app_shell.h"
#include "app/frame/views/page_stack.h"

#include <algorithm>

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
    // Subscribed last, because showState() needs both the shell and the root pages.
    m_subscription = router.states().subscribe(this, [this](const RouterState& state) { showState(state); });
}

void RouterOutlet::showState(const RouterState& state)
{
    m_shell->showState(state);
    m_rootPages->setEntries(state.rootStack);
    showTop();
}

void RouterOutlet::showTop()
{
    if (!m_formPages.empty())
        setCurrentWidget(m_formPages.back());
    else
        setCurrentWidget(m_rootPages->isEmpty() ? static_cast<QWidget*>(m_shell) : m_rootPages);
}

void RouterOutlet::pushPage(QWidget* page)
{
    addWidget(page);
    m_formPages.push_back(page);
    showTop();
}

void RouterOutlet::removePage(QWidget* page)
{
    const auto found = std::find(m_formPages.begin(), m_formPages.end(), page);
    // A page that is not held, such as one removed twice, is left alone. The search also allows
    // closing a form beneath the newest one.
    if (found == m_formPages.end())
        return;
    m_formPages.erase(found);
    removeWidget(page);
    page->deleteLater();
    showTop();
}

}  // namespace kaliro::frame
