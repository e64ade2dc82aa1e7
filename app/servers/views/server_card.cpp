#include "app/servers/views/server_card.h"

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
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kaliro::servers {

namespace {

// The generic icon, rendered once per colour: the grid paints it on every card without
// a country.
const QIcon& serverIcon(const QColor& color)
{
    static QHash<QRgb, QIcon> icons;
    auto found = icons.find(color.rgba());
    if (found == icons.end())
        found = icons.insert(color.rgba(), themedIcon(QStringLiteral("servers/dns"), color, 24));
    return *found;
}

}  // namespace

void paintServerCard(QPainter* painter, const QRect& rect, const store::SshServer& server, const QPalette& palette,
                     nodes::NodeFlagCache& flags, bool hovered)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = palette.color(QPalette::Base);
    if (hovered)
        fill = fill.darker(104);
    painter->fillPath(card, fill);
    painter->setPen(QPen(palette.color(QPalette::Mid), 1));
    painter->drawPath(card);

    const QRect icon(rect.left() + 16, rect.top() + (std::min(rect.height(), 64) - 24) / 2, 24, 24);
    const std::optional<QString> code = server.country ? nodes::flagCode(*server.country) : std::nullopt;
    if (code)
        painter->drawPixmap(icon, flags.flag(*code, icon.size(), painter->device()->devicePixelRatioF()));
    else
        serverIcon(palette.color(QPalette::Text)).paint(painter, icon);

    const int textLeft = icon.right() + 16;
    const int textWidth = rect.right() - 16 - textLeft;
    QFont title = painter->font();
    title.setWeight(QFont::Medium);
    const QFontMetrics titleMetrics(title);
    QFont subtitle = painter->font();
    subtitle.setPointSizeF(std::max(7.0, subtitle.pointSizeF() - 1));
    const QFontMetrics subtitleMetrics(subtitle);
    const int block = titleMetrics.height() + 2 + subtitleMetrics.height();
    const int top = rect.top() + (std::min(rect.height(), 64) - block) / 2;
    painter->setFont(title);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(server.name, Qt::ElideRight, textWidth));
    painter->setFont(subtitle);
    painter->setPen(palette.color(QPalette::PlaceholderText));
    painter->drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(server.address, Qt::ElideRight, textWidth));
    painter->restore();
}

void openServerCardMenu(const ServerViewContext& context, const store::SshServer& server, QWidget* parent, const QPoint& globalPos)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const ServerViewContext* ctx = &context;
    menu->addAction(tr2(QStringLiteral("Edit"), QStringLiteral("编辑")), [ctx, server] { openServerForm(*ctx, server); });
    menu->addSeparator();
    menu->addAction(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), [ctx, server] {
        ctx->storage->deleteServer(server).onFailed([](const std::exception& e) { showSnackbar(QString::fromStdString(e.what())); });
    });
    menu->popup(globalPos);
}

ServerCard::ServerCard(const ServerViewContext& context, store::SshServer server, ServerMonitorController* monitor, QWidget* parent)
    : QWidget(parent), m_context(context), m_server(std::move(server)),
      m_flags(std::make_unique<nodes::NodeFlagCache>(palette().color(QPalette::Mid)))
{
    auto* column = new QVBoxLayout(this);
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
    paintServerCard(&painter, rect(), m_server, palette(), *m_flags, false);
}

void ServerCard::contextMenuEvent(QContextMenuEvent* event) { openServerCardMenu(m_context, m_server, this, event->globalPos()); }

}  // namespace kaliro::servers
