#pragma once

#include "host/channels/message_app_api.h"
#include "host/channels/windows_host_api.h"
#include "platform/embedding/engine.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

namespace kaliro::host {

// The main window: hosts the engine's view, registers the plugins, installs the host
// channel API, and is shown once the application has set its root view. Closing it
// shuts the engine down (onDestroy) and, with quitOnClose, ends the event loop.
class AppWindow final : public QWidget {
    Q_OBJECT
public:
    // `hostApi` answers the host channels and must outlive the window's engine.
    AppWindow(embedding::EngineProject project, zuel::WindowsHostApi& hostApi);
    ~AppWindow() override;

    // Titles, places and sizes the (hidden) window and runs onCreate. False when the
    // application library could not be started; `error` then says why.
    bool create(const QString& title, QPoint origin, QSize size, QString* error = nullptr);
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    // Sends the shutdown notice to the application and returns at once; nothing when the
    // engine is already shut down. `done` (optional) runs once the reply has arrived.
    void notifyShutdown(std::function<void()> done = {});

    embedding::Engine* engine() const { return m_engine.get(); }
    bool isDestroyed() const { return m_destroyed; }

signals:
    // onDestroy has run: the engine and the shutdown sender are gone.
    void windowDestroyed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool onCreate(QString* error);
    void onDestroy();
    void destroyWindow();

    embedding::EngineProject m_project;
    zuel::WindowsHostApi& m_hostApi;
    QWidget* m_view = nullptr;
    std::unique_ptr<embedding::Engine> m_engine;
    std::unique_ptr<zuel::MessageAppApi> m_messageAppApi;
    bool m_quitOnClose = false;
    bool m_destroyed = false;
};

}  // namespace kaliro::host
