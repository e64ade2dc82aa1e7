/*
 * Makes a framed, centred label with a section's name on its first line and the coming content
 * below.
 */
#include "app/routing/views/route_page/section_placeholder.h"

namespace kaliro::routing {

QLabel* newSectionPlaceholder(const QString& name, const QString& coming, QWidget* parent)
{
    auto* label = new QLabel(name + QStringLiteral("\n") + coming, parent);
    label->setObjectName(QStringLiteral("sectionPlaceholder"));
    // As rich text the line break would collapse into a space.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumHeight(60);
    return label;
}

}  // namespace kaliro::routing
