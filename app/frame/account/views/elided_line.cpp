#include "app/frame/account/views/elided_line.h"

namespace kaliro::frame {

ElidedLine::ElidedLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLine::setFullText(const QString& text)
{
    m_text = text;
    elide();
}

QSize ElidedLine::minimumSizeHint() const
{
    // A few characters and the ellipsis: the row around it may get as narrow as that.
    return {fontMetrics().horizontalAdvance(QStringLiteral("MMM…")), QLabel::minimumSizeHint().height()};
}

void ElidedLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLine::elide()
{
    setText(fontMetrics().elidedText(m_text, Qt::ElideMiddle, std::max(0, contentsRect().width())));
    setToolTip(text() == m_text ? QString() : m_text);
}

}  // namespace kaliro::frame
