/*
 * Builds a frame with a column layout, whose object name and margins follow the level, and appends
 * headings to it.
 */
#include "app/base/views/card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kaliro {

Card::Card(QWidget* parent, Level level) : QFrame(parent), m_body(new QVBoxLayout(this))
{
    const bool inner = level == Level::inner;
    setObjectName(inner ? QStringLiteral("innerCard") : QStringLiteral("card"));
    if (inner)
        m_body->setContentsMargins(12, 10, 12, 12);
    else
        m_body->setContentsMargins(14, 12, 14, 14);
    m_body->setSpacing(8);
}

QLabel* Card::addHeading(const QString& text, const char* textStyle)
{
    auto* label = new QLabel(text, this);
    // Markup in the text is shown as typed instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QString::fromLatin1(textStyle));
    m_body->addWidget(label);
    // The card owns the label as its parent; callers must not delete it through a second owner.
    return label;
}

}  // namespace kaliro
