#pragma once

#include "app/store/rows.h"

#include <QWidget>

class QPushButton;
class QToolButton;
class QLabel;

namespace kaliro::servers {

class ServerCalls;
class ServerMonitorController;

// The monitor's state: "Connecting", "Failed to connect" with "Retry", nothing for a
// sample without memory, else three gauges (CPU, memory, storage) and the speeds.
class ServerStatusCard : public QWidget {
    Q_OBJECT
public:
    explicit ServerStatusCard(ServerMonitorController& controller, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    ServerMonitorController& m_controller;
    QPushButton* m_retry;
};

// Shut down, then restart: each busy (a small spinner in a 32 × 32 box) while its
// call runs; a failure shows its text in a message bar, success stays silent.
class ServerActionButtons : public QWidget {
    Q_OBJECT
public:
    ServerActionButtons(ServerCalls& calls, store::SshServer server, QWidget* parent = nullptr);

    bool shuttingDown() const { return m_shuttingDown; }
    bool restarting() const { return m_restarting; }

private:
    void run(bool restart);
    void refresh();

    ServerCalls& m_calls;
    store::SshServer m_server;
    bool m_shuttingDown = false;
    bool m_restarting = false;
    QToolButton* m_shutdown;
    QToolButton* m_restart;
    QWidget* m_shutdownBusy;
    QWidget* m_restartBusy;
};

}  // namespace kaliro::servers
