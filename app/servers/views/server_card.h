#pragma once

#include "app/servers/views/elided_lines.h"
#include "app/store/rows.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace kaliro::nodes {
class NodeFlagCache;
}

namespace kaliro::servers {

class ServerMonitorController;
struct ServerViewContext;

// The card of one server as the grid and the server page paint it: a flag (only for
// a two-letter country) or the generic server icon, the name, the address on one line.
// What cards share is made once and kept: the two fonts, the card's frame, the icons,
// and each line as elided and laid out, so that a card painted again costs a few
// copies. The lines are kept for the last few thousand texts of one font and width.
class ServerCardPainter {
public:
    ServerCardPainter();
    ~ServerCardPainter();
    ServerCardPainter(const ServerCardPainter&) = delete;
    ServerCardPainter& operator=(const ServerCardPainter&) = delete;

    // Draws in `rect` with the painter's font.
    void paint(QPainter* painter, const QRect& rect, const store::SshServer& server, const QPalette& palette, bool hovered);

private:
    struct Frame {
        QSize size;
        qreal devicePixelRatio = 0;
        QRgb fill = 0;
        QRgb border = 0;
        QPixmap pixmap;
    };
    void useFont(const QFont& font, int width);
    const QPixmap& frame(const QSize& size, qreal devicePixelRatio, const QColor& fill, const QColor& border, bool hovered);
    const QPixmap& genericIcon(const QColor& color, qreal devicePixelRatio);

    std::unique_ptr<nodes::NodeFlagCache> m_flags;
    std::optional<QFont> m_font;
    std::optional<ElidedLines> m_title;
    std::optional<ElidedLines> m_subtitle;
    Frame m_frames[2];  // plain, hovered
    QPixmap m_icon;
    QRgb m_iconColor = 0;
};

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
    ServerCardPainter m_painter;
};

}  // namespace kaliro::servers
