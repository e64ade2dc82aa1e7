#include "app/routing/views/dns/value_boxes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kaliro::routing {
namespace {

constexpr int kPadding = 6;
constexpr int kGap = 4;

}  // namespace

ValueBoxes::ValueBoxes(QStringList texts, QWidget* parent) : QWidget(parent), m_texts(std::move(texts))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(m_texts.join(QLatin1Char('\n')));
}

int ValueBoxes::arrange(int width, QList<QRect>* boxes, QStringList* shown) const
{
    const QFontMetrics metrics = fontMetrics();
    const int boxHeight = metrics.height() + 4;
    const int limit = std::max(2 * kPadding + 1, width);
    int x = 0;
    int y = 0;
    for (const QString& text : m_texts) {
        int boxWidth = std::min(limit, metrics.horizontalAdvance(text) + 2 * kPadding);
        if (x > 0 && x + boxWidth > limit) {
            x = 0;
            y += boxHeight + kGap;
        }
        if (boxes)
            boxes->append(QRect(x, y, boxWidth, boxHeight));
        // Elided only when it does not fit: elidedText measures a little wider than
        // horizontalAdvance and would cut texts that do.
        if (shown)
            shown->append(metrics.horizontalAdvance(text) <= boxWidth - 2 * kPadding
                              ? text
                              : metrics.elidedText(text, Qt::ElideMiddle, boxWidth - 2 * kPadding));
        x += boxWidth + kGap;
    }
    return m_texts.isEmpty() ? 0 : y + boxHeight;
}

int ValueBoxes::heightForWidth(int width) const { return arrange(width, nullptr, nullptr); }

QSize ValueBoxes::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    for (const QString& text : m_texts)
        width += metrics.horizontalAdvance(text) + 2 * kPadding + kGap;
    width = std::min(width, 280);
    return QSize(width, heightForWidth(width));
}

QSize ValueBoxes::minimumSizeHint() const { return QSize(2 * kPadding + 1, heightForWidth(2 * kPadding + 1)); }

void ValueBoxes::paintEvent(QPaintEvent*)
{
    QList<QRect> boxes;
    QStringList shown;
    arrange(width(), &boxes, &shown);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRectF box = QRectF(boxes[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(boxes[i].adjusted(kPadding, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, shown[i]);
    }
}

}  // namespace kaliro::routing
