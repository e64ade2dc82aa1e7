#pragma once

#include <QWidget>

namespace kaliro {
class ChoiceChip;
}

namespace kaliro::servers {

struct ServerViewContext;

enum class ServerScreenSegment { servers, keys };

// The server tab: "Server" / "SSH Key", then the server grid or the shared keys.
class ServerManagementPage : public QWidget {
    Q_OBJECT
public:
    explicit ServerManagementPage(const ServerViewContext& context, QWidget* parent = nullptr);

    ServerScreenSegment segment() const { return m_segment; }
    void showSegment(ServerScreenSegment segment);
    QWidget* currentView() const { return m_view; }

private:
    const ServerViewContext& m_context;
    ServerScreenSegment m_segment = ServerScreenSegment::servers;
    ChoiceChip* m_serversChoice;
    ChoiceChip* m_keysChoice;
    QWidget* m_view = nullptr;
};

}  // namespace kaliro::servers
