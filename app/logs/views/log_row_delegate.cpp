/*
 * Paints a log row from left to right, with a running x that each part moves past its own width:
 * time, route label or status badge, abnormal mark, app name, then the domain or status text in
 * what is left. restyle prepares the fonts, colours and fixed labels, and paint reads them, so it
 * has to run before the first paint and again when the theme or language changes. Names that vary
 * from row to row are measured and, where a limit applies, shortened by drawBox.
 */
#include "app/logs/views/log_row_delegate.h"

#include "app/base/localization.h"
#include "app/base/views/outcome_chips.h"
#include "app/base/views/theme.h"
#include "app/logs/log_entry.h"
#include "app/logs/views/log_entry_model.h"
#include "app/logs/views/log_texts.h"

#include <QPainter>
#include <QPainterPath>

namespace kaliro::logs {

namespace {

constexpr int kGap = 10;
constexpr int kLabelPadding = 6;

// The role carries the entry as an untyped pointer, so the model must store exactly a const
// LogEntry* there. It is null when the index has no entry, and paint then draws nothing.
const LogEntry* entryOf(const QModelIndex& index)
{
    return static_cast<const LogEntry*>(index.data(LogEntryModel::EntryRole).value<const void*>());
}

}  // namespace

// Starts with the light colours so that the labels exist from the beginning; the list view calls
// restyle again with its own palette.
LogRowDelegate::LogRowDelegate(QObject* parent) : QStyledItemDelegate(parent) { restyle(false); }

void LogRowDelegate::restyle(bool dark)
{
    const ColorScheme theme = (dark ? buildDarkTheme(std::nullopt) : buildLightTheme(std::nullopt)).colors;
    const ColorScheme direct = directChipColors(dark);
    const ColorScheme proxy = proxyChipColors(dark);
    m_text = theme.onSurface;
    m_error = theme.error;
    m_onError = theme.onError;
    m_proxy = proxy.primaryContainer;
    m_onProxy = proxy.onPrimaryContainer;
    // Qt 6.4 cannot ask for tabular figures: the time gets a column as wide as its
    // widest form, so rows line up whatever the digits.
    m_font = QFont();
    // Both fonts must be set before the makeLabel calls below, which measure their text with
    // m_labelFont.
    m_labelFont = m_font;
    m_labelFont.setPointSizeF(m_font.pointSizeF() * 0.85);
    m_direct = makeLabel(tr2(QStringLiteral("Direct"), QStringLiteral("直连")), direct.primaryContainer, direct.onPrimaryContainer);
    m_proxyLabel = makeLabel(tr2(QStringLiteral("Proxy"), QStringLiteral("代理")), m_proxy, m_onProxy);
    m_reject = makeLabel(tr2(QStringLiteral("Reject"), QStringLiteral("拒绝")), theme.errorContainer, theme.onErrorContainer);
    m_badge = makeLabel(QStringLiteral("K"), theme.primaryContainer, theme.onPrimaryContainer);
    m_badge.width += 6;  // 9 pixels each side
}

// Lays the text out once and keeps its width. The fraction is dropped before the padding is added:
// a text 34.6 wide gives 34 + 12 = 46 pixels.
LogRowDelegate::Label LogRowDelegate::makeLabel(const QString& text, const QColor& background, const QColor& foreground) const
{
    Label label;
    label.text.setText(text);
    label.text.setTextFormat(Qt::PlainText);
    label.text.prepare(QTransform(), m_labelFont);
    label.background = background;
    label.foreground = foreground;
    label.width = static_cast<int>(label.text.size().width()) + 2 * kLabelPadding;
    return label;
}

// Draws a prepared label and returns the first x to its right. In a row from y 0 to 35 the centre
// is 17, so the box covers y 6 to 27.
int LogRowDelegate::drawLabel(QPainter* painter, const Label& label, int x, const QRect& row) const
{
    const QSizeF size = label.text.size();
    const QRect box(x, row.center().y() - 11, label.width, 22);
    painter->setPen(Qt::NoPen);
    painter->setBrush(label.background);
    painter->drawRoundedRect(box, 5, 5);
    painter->setPen(label.foreground);
    // This has to be the font the text was prepared with, or Qt would lay it out again on drawing.
    painter->setFont(m_labelFont);
    painter->drawStaticText(QPointF(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2), label.text);
    // QRect::right() is the last pixel inside the box, hence the one added.
    return box.right() + 1;
}

// Draws a label for a text known only at paint time. A maxWidth of 0 means no limit, and the
// maximum is applied last, so it wins over minWidth. With limits of 30 and 80, a text 10 wide
// wants 23 and gets 30, while one 90 wide wants 103, gets 80 and is elided to 68.
int LogRowDelegate::drawBox(QPainter* painter, const QString& text, const QColor& background, const QColor& foreground, int x,
                            const QRect& row, int minWidth, int maxWidth) const
{
    // The metrics come from the painter's current font, so the label font goes in first.
    painter->setFont(m_labelFont);
    const QFontMetrics metrics = painter->fontMetrics();
    // One pixel more than the rounded advance, so that a text that fits is never elided.
    const int wanted = metrics.horizontalAdvance(text) + 2 * kLabelPadding + 1;
    int width = std::max(minWidth, wanted);
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    const QRect box(x, row.center().y() - 11, width, 22);
    painter->setPen(Qt::NoPen);
    painter->setBrush(background);
    painter->drawRoundedRect(box, 5, 5);
    painter->setPen(foreground);
    painter->setFont(m_labelFont);
    painter->drawText(box.adjusted(kLabelPadding, 0, -kLabelPadding, 0), Qt::AlignCenter,
                      width < wanted ? metrics.elidedText(text, Qt::ElideRight, width - 2 * kLabelPadding) : text);
    return box.right() + 1;
}

void LogRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const LogEntry* entry = entryOf(index);
    if (!entry)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, option.palette.color(QPalette::AlternateBase));
    painter->setFont(m_font);
    painter->setPen(m_text);
    // Taken while m_font is set, and used for the time, app name and final text, which are all
    // drawn in that font.
    const QFontMetrics metrics = painter->fontMetrics();
    const QString time = entry->time.toString(m_narrow ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    int x = row.x() + 4;
    painter->drawText(QRect(x, row.y(), row.width(), row.height()), Qt::AlignVCenter | Qt::AlignLeft, time);
    x += metrics.horizontalAdvance(m_narrow ? QStringLiteral("00:00") : QStringLiteral("00:00:00")) + kGap;

    QString rest;
    bool abnormal = false;
    QString appName;
    if (entry->kind == LogEntryKind::status) {
        x = drawLabel(painter, m_badge, x, row) + kGap;
        rest = connectionStatusLabel(static_cast<const StatusLogEntry*>(entry)->status);
    } else if (entry->kind == LogEntryKind::reject) {
        const auto* reject = static_cast<const RejectLogEntry*>(entry);
        x = drawLabel(painter, m_reject, x, row) + kGap;
        appName = m_showApp ? appNameFromPath(reject->appId) : QString();
        // Any kind other than status and reject is cast to a connection here, so a new kind needs
        // its own branch above.
        rest = displayDomain(*reject);
    } else {
        const auto* c = static_cast<const ConnectionLogEntry*>(entry);
        const int maxWidth = m_narrow ? 80 : 0;
        // The order of the cases matters. A fallback comes first, so a connection with a fallback
        // shows that name even if its outbound is "direct" or handler names are switched off. With
        // names off, the selector takes the handler's place.
        if (c->fallbackTag && !c->fallbackTag->isEmpty())
            x = drawBox(painter, index.data(LogEntryModel::FallbackNameRole).toString(), m_proxy, m_onProxy, x, row, 30, maxWidth);
        else if (c->outboundTag == QLatin1String("direct"))
            x = drawLabel(painter, m_direct, x, row);
        else if (!m_showHandler)
            x = c->selectorTag == QStringLiteral("代理") ? drawLabel(painter, m_proxyLabel, x, row)
                                                         : drawBox(painter, c->selectorTag, m_proxy, m_onProxy, x, row, 0, 0);
        else
            x = drawBox(painter, index.data(LogEntryModel::HandlerNameRole).toString(), m_proxy, m_onProxy, x, row, 30, maxWidth);
        x += kGap;
        abnormal = isAbnormal(*c);
        appName = m_showApp ? appNameFromPath(c->appId) : QString();
        rest = displayDomain(*c);
    }
    if (abnormal) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_error);
        painter->drawEllipse(QRect(x, row.center().y() - 7, 14, 14));
        // The dark theme's error colour is light: the mark takes the colour drawn on it.
        painter->setPen(m_onError);
        painter->setFont(m_labelFont);
        painter->drawText(QRect(x, row.center().y() - 7, 14, 14), Qt::AlignCenter, QStringLiteral("!"));
        // The mark is 14 pixels wide, so this leaves a gap of 8 after it.
        x += 18 + 4;
    }
    // The labels and the mark leave the smaller font in the painter.
    painter->setFont(m_font);
    if (!appName.isEmpty()) {
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const int width = metrics.horizontalAdvance(appName);
        painter->drawText(QRect(x, row.y(), width + 1, row.height()), Qt::AlignVCenter | Qt::AlignLeft, appName);
        x += width + 8;
    }
    painter->setPen(m_text);
    // The app name is drawn in full, so the last text gives up the space: with the right edge at
    // 319 and x at 200 it has 119 pixels. If nothing is left, the width stops at 0 rather than
    // going negative.
    const QRect textRect(x, row.y(), std::max(0, row.right() - x), row.height());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(rest, Qt::ElideRight, textRect.width()));
    painter->restore();
}

// The height must stay kRowHeight, because the list view moves its scroll position by that much
// per evicted row.
QSize LogRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return QSize(100, kRowHeight); }

}  // namespace kaliro::logs
