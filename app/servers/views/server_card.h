#pragma once

#include "app/store/rows.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPainter;

namespace kaliro::nodes {
class NodeFlagCache;
}

namespace kaliro::servers {

class ServerMonitorController;
struct ServerViewContext;

// The card of one server as the grid and the server page paint it: a flag (only for
// a two-letter country) or the generic server icon, the name, the address on one line.
void paintServerCard(QPainter* painter, const QRect& rect, const store::SshServer& server, const QPalette& palette,
                     nodes::NodeFlagCache& flags, bool hovered);

// Its menu: "Edit" opens the server form, "Delete" deletes at once.
void openServerCardMenu(const ServerViewContext& context, const store::SshServer& server, QWidget* parent, const QPoint& globalPos);
// The server form for a row (none: a new server), as a page or a dialog.
void openServerForm(const ServerViewContext& context, const std::optional<store::SshServer>& server);

// The card as a widget (the server page's): the list line and, with a controller,
// the status card under it. A secondary click or a held press opens its menu.
class ServerCard : public QWidget {
    Q_OBJECT
public:
    ServerCard(const ServerViewContext& context, store::SshServer server, ServerMonitorController* monitor, QWidget* parent = nullptr);
    ~ServerCard() override;

    static constexpr int kLineHeight = 64;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const ServerViewContext& m_context;
    store::SshServer m_server;
    std::unique_ptr<nodes::NodeFlagCache> m_flags;
};

}  // namespace kaliro::servers
