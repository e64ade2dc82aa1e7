#pragma once

#include "app/store/rows.h"

#include <QWidget>

namespace kaliro::servers {

class ServerMonitorController;
struct ServerViewContext;

// One server: its card with the monitor's status, the actions and the quick deploy.
// Starts its monitor when made and closes it when it goes.
class ServerDetailPage : public QWidget {
    Q_OBJECT
public:
    ServerDetailPage(const ServerViewContext& context, store::SshServer server, bool shownAsPage, QWidget* parent = nullptr);
    ~ServerDetailPage() override;

    ServerMonitorController& monitor() { return *m_monitor; }

signals:
    // The back button was pressed.
    void closeRequested();

private:
    ServerMonitorController* m_monitor;
};

// Opens the server page: a page on the root navigation in a narrow window, else a
// dialog over the current page.
void openServerDetail(const ServerViewContext& context, const store::SshServer& server);

}  // namespace kaliro::servers
