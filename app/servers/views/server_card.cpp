/*
 * Paints one server as a card and opens its menu. paint() works bottom up, from a cached frame to
 * a flag or generic icon to the two text lines, and renders a kept piece again only when the font,
 * width, size, colours or pixel ratio behind it change. The grid's delegate and ServerCard each
 * own a painter, and so their own caches. A secondary click and a held press on ServerCard both
 * end in openServerCardMenu(), whose actions work on a copy of the row.
 */
#include "app/servers/views/server_card.h"

#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/press_and_hold.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/views/node_flag.h"
#include "app/servers/server_storage.h"
#include "app/servers/views/server_status_card.h"
#include "app/servers/views/server_view_context.h"
#include "app/servers/views/ssh_server_form.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kaliro::servers {

namespace {

// The generic icon, rendered once per colour.
const QIcon& serverIcon(const QColor& color)
{
    static QHash<QRgb, QIcon> icons;
    // The result refers into the hash, so use it before asking for another colour: an insert may
    // move the entries.
    auto found = icons.find(color.rgba());
    if (found == icons.end())
        found = icons.insert(color.rgba(), themedIcon(QStringLiteral("servers/dns"), color, 24));
    return *found;
}

}  // namespace

ServerCardPainter::ServerCardPainter() = default;

// Defined here because deleting m_flags needs the full NodeFlagCache, which the header only
// declares.
ServerCardPainter::~ServerCardPainter() = default;

void ServerCardPainter::paint(QPainter* painter, const QRect& rect, const store::SshServer& server, const QPalette& palette, bool hovered)
{
    const qreal devicePixelRatio = painter->device()->devicePixelRatioF();
    if (!m_flags)
        m_flags = std::make_unique<nodes::NodeFlagCache>(palette.color(QPalette::Mid));
    QColor fill = palette.color(QPalette::Base);
    if (hovered)
        fill = fill.darker(104);
    painter->drawPixmap(rect.topLeft(), frame(rect.size(), devicePixelRatio, fill, palette.color(QPalette::Mid), hovered));

    // The line keeps to the top 64 of a taller card: at a height of 174 the icon still starts (64
    // - 24) / 2 = 20 down.
    const QRect icon(rect.left() + 16, rect.top() + (std::min(rect.height(), 64) - 24) / 2, 24, 24);
    const std::optional<QString> code = server.country ? nodes::flagCode(*server.country) : std::nullopt;
    // A flag is 4:3 inside the square: centred, not stretched to fill it.
    const QPixmap picture = code ? m_flags->flag(*code, icon.size(), devicePixelRatio)
                                 : genericIcon(palette.color(QPalette::Text), devicePixelRatio);
    // In logical units: a 48 by 36 picture at ratio 2 counts as 24 by 18 and starts 3 below the
    // icon's top.
    const QSizeF pictureSize = picture.deviceIndependentSize();
    painter->drawPixmap(QPointF(icon.left() + (icon.width() - pictureSize.width()) / 2,
                                icon.top() + (icon.height() - pictureSize.height()) / 2),
                        picture);

    const int textLeft = icon.right() + 16;
    // Must precede the use of m_title and m_subtitle, which are empty before the first call. A
    // tile 230 wide at x 0 has its text at 55 and 229 - 16 - 55 = 158 of width.
    useFont(painter->font(), rect.right() - 16 - textLeft);
    const int titleHeight = m_title->metrics().height();
    const int block = titleHeight + 2 + m_subtitle->metrics().height();
    const int top = rect.top() + (std::min(rect.height(), 64) - block) / 2;
    const QPen pen = painter->pen();
    painter->setPen(palette.color(QPalette::Text));
    for (const QGlyphRun& run : m_title->glyphs(server.name))
        painter->drawGlyphRun(QPointF(textLeft, top), run);
    painter->setPen(palette.color(QPalette::PlaceholderText));
    for (const QGlyphRun& run : m_subtitle->glyphs(server.address))
        painter->drawGlyphRun(QPointF(textLeft, top + titleHeight + 2), run);
    painter->setPen(pen);
}

void ServerCardPainter::useFont(const QFont& font, int width)
{
    // m_font is set along with both lines, so once it has a value m_title can be read. Another
    // font or width drops the lines kept so far.
    if (m_font && *m_font == font && m_title->width() == width)
        return;
    m_font = font;
    QFont title = font;
    title.setWeight(QFont::Medium);
    QFont subtitle = font;
    // Never below 7: 9 gives 8, 7.5 gives 7. A font sized in pixels reports -1 and also gets 7.
    subtitle.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    m_title.emplace(title, width);
    m_subtitle.emplace(subtitle, width);
}

const QPixmap& ServerCardPainter::frame(const QSize& size, qreal devicePixelRatio, const QColor& fill, const QColor& border, bool hovered)
{
    // A slot each for plain and hovered, so hovering does not push out the plain frame.
    Frame& frame = m_frames[hovered ? 1 : 0];
    if (frame.size == size && frame.devicePixelRatio == devicePixelRatio && frame.fill == fill.rgba() && frame.border == border.rgba())
        return frame.pixmap;
    frame = Frame{size, devicePixelRatio, fill.rgba(), border.rgba(), QPixmap(size * devicePixelRatio)};
    frame.pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, and the corners outside the rounding are not painted
    // over.
    frame.pixmap.fill(Qt::transparent);
    QPainter painter(&frame.pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half a pixel in, so that the border, centred on the path, fills whole pixels and is not cut
    // at the edge.
    card.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(card, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(card);
    return frame.pixmap;
}

const QPixmap& ServerCardPainter::genericIcon(const QColor& color, qreal devicePixelRatio)
{
    if (m_icon.isNull() || m_iconColor != color.rgba() || m_icon.devicePixelRatio() != devicePixelRatio) {
        m_icon = serverIcon(color).pixmap(QSize(24, 24), devicePixelRatio);
        m_iconColor = color.rgba();
    }
    return m_icon;
}

void openServerCardMenu(const ServerViewContext& context, const store::SshServer& server, QWidget* parent, const QPoint& globalPos)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the actions keep their own copy of the server. The context is
    // held by pointer and must outlive the menu.
    const ServerViewContext* ctx = &context;
    menu->addAction(tr2(QStringLiteral("Edit"), QStringLiteral("编辑")), [ctx, server] { openServerForm(*ctx, server); });
    menu->addSeparator();
    menu->addAction(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), [ctx, server] {
        // Tied to the application because the menu deletes itself on close, before a failure may
        // come back.
        flow(QCoreApplication::instance(), ctx->storage->deleteServer(server)).onFailure([](const std::exception_ptr& error) {
            showSnackbar(errorText(error));
        });
    });
    menu->popup(globalPos);
}

ServerCard::ServerCard(const ServerViewContext& context, store::SshServer server, ServerMonitorController* monitor, QWidget* parent)
    : QWidget(parent), m_context(context), m_server(std::move(server))
{
    auto* column = new QVBoxLayout(this);
    // The top margin keeps the status card below the painted line.
    column->setContentsMargins(16, kLineHeight, 16, 16);
    if (monitor)
        column->addWidget(new ServerStatusCard(*monitor, this));
    column->addStretch();
    new PressAndHold(this, [this](QPoint at) { openServerCardMenu(m_context, m_server, this, mapToGlobal(at)); });
}

ServerCard::~ServerCard() = default;

void ServerCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_painter.paint(&painter, rect(), m_server, palette(), false);
}

void ServerCard::contextMenuEvent(QContextMenuEvent* event) { openServerCardMenu(m_context, m_server, this, event->globalPos()); }

}  // namespace kaliro::servers
