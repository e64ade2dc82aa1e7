#include "host/app_window.h"

#include "host/register_plugins.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMetaObject>
#include <QVBoxLayout>

#include <cstdio>

namespace kaliro::host {

AppWindow::AppWindow(embedding::EngineProject project, zuel::WindowsHostApi& hostApi)
    : m_project(std::move(project)), m_hostApi(hostApi)
{
}

AppWindow::~AppWindow()
{
    onDestroy();
}

bool AppWindow::create(const QString& title, QPoint origin, QSize size, QString* error)
{
    setWindowTitle(title);
    // Qt applies the screen's scale itself, so the unscaled figures are set as they are.
    move(origin);
    resize(size);
    return onCreate(error);
}

bool AppWindow::onCreate(QString* error)
{
    m_view = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_engine = std::make_unique<embedding::Engine>(m_project, m_view);
    if (!m_engine->start(error)) {
        m_engine.reset();
        return false;
    }
    registerPlugins(m_engine->pluginRegistry());
    // Shown only once the application has drawn something, so no empty window flashes.
    connect(m_engine.get(), &embedding::Engine::rootViewSet, this, [this] {
        if (!m_destroyed)
            show();
    });
    zuel::WindowsHostApi::setUp(m_engine->messenger(), &m_hostApi);
    m_messageAppApi = std::make_unique<zuel::MessageAppApi>(m_engine->messenger());
    return true;
}

void AppWindow::onDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_messageAppApi.reset();
    m_engine.reset();
    emit windowDestroyed();
}

void AppWindow::notifyShutdown(std::function<void()> done)
{
    if (!m_messageAppApi) {
        if (done)
            done();
        return;
    }
    m_messageAppApi->notifyShutdown(
        [done] {
            std::printf("Notify Shutdown succeeded!\n");
            std::fflush(stdout);
            if (done)
                done();
        },
        [done](const zuel::ChannelError& error) {
            std::fprintf(stderr, "Notify Shutdown failed: %s\n", error.message.c_str());
            if (done)
                done();
        });
}

void AppWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The close may come from inside one of the application's own views (its exit
    // action), so the engine is shut down from the event loop, not from within that view.
    hide();
    QMetaObject::invokeMethod(this, &AppWindow::destroyWindow, Qt::QueuedConnection);
}

void AppWindow::destroyWindow()
{
    onDestroy();
    if (m_quitOnClose)
        QCoreApplication::exit(0);
}

}  // namespace kaliro::host
