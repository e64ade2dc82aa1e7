#include "app/frame/views/app_root.h"

#include "app/base/views/message_bar_host.h"
#include "app/base/views/theme.h"
#include "app/base/views/widget_notifier.h"
#include "app/frame/root/shell_layout.h"
#include "app/frame/tasks/long_task_messages.h"
#include "app/frame/views/rebuilt_view.h"
#include "app/frame/views/resize_grips.h"
#include "app/frame/views/router_outlet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QVBoxLayout>

namespace kaliro {

AppRoot::AppRoot(QWidget* parent, std::unique_ptr<frame::AppRootState> state, frame::ShellViewFactories factories,
    frame::RouteConfig& routes, frame::AppRouter& router)
    : QWidget(parent), m_window(std::make_unique<frame::WindowFrame>(parent->window())), m_state(std::move(state)),
      m_factories(std::move(factories)), m_routes(routes)
{
    setObjectName(QStringLiteral("appRoot"));
    setAttribute(Qt::WA_StyledBackground);
    // The language and theme come first: the views are made in them.
    applyLocale();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_host = new frame::WindowTrayHost(*m_window, this);
    layout->addWidget(m_host, 1);
    m_outlet = new frame::RouterOutlet(router, *m_window, m_factories, m_host);
    m_host->setContent(m_outlet);
    m_messageBar = new MessageBarHost(this);
    m_notifier = std::make_unique<WidgetNotifier>(m_messageBar);
    new frame::LongTaskMessages(longTasks(), this);
    new frame::ResizeGrips(*m_window, this);
    connect(m_state.get(), &frame::AppRootState::localeChanged, this, [this] {
        applyLocale();
        // Every view below relabels itself on this event; none is made again.
        QEvent relabel(QEvent::LanguageChange);
        QCoreApplication::sendEvent(this, &relabel);
        if (m_host->state())
            m_host->state()->refreshMenu();
        rebuildViewsLater();
    });
    connect(m_state.get(), &frame::AppRootState::themeModeChanged, this, [this] {
        applyThemeMode();
        rebuildViewsLater();
    });
}

AppRoot::~AppRoot()
{
    // The tray host refers to the window frame, which goes before the child widgets;
    // the pages may use the state's controllers, which go with it.
    delete m_host;
}

void AppRoot::rebuildViewsLater()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_rebuildPending = false;
        frame::rebuildViewsBelow(*this);
    }, Qt::QueuedConnection);
}

void AppRoot::startShell(frame::ShellDependencies dependencies, std::unique_ptr<frame::TrayIconFacility> tray)
{
    m_host->start(std::move(dependencies), std::move(tray));
}

void AppRoot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frame::applyRootLayout(width(), m_state->layoutModel(), m_routes);
}

void AppRoot::applyLocale()
{
    const std::optional<Language> chosen = m_state->locale();
    setCurrentLocalizations(AppLocalizations{appLanguage(chosen, QLocale::system().name())});
    // The font follows the chosen language, so the theme is set again with it.
    applyThemeMode();
}

void AppRoot::applyThemeMode()
{
    applyTheme(themeFor(m_state->themeMode(), m_state->locale()), isVisible() ? window() : nullptr);
}

}  // namespace kaliro
