/*
 * Separates the rows of a vertical list with thin frames.
 */
#include "app/base/views/divider.h"

#include <QFrame>
#include <QVBoxLayout>

namespace kaliro {

QFrame* newDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    return line;
}

void addDividedRow(QVBoxLayout* list, QWidget* control)
{
    list->addWidget(newDivider(control->parentWidget()));
    // The margins sit on a layout of their own, so the divider still spans the full width.
    auto* inset = new QVBoxLayout;
    inset->setContentsMargins(16, 10, 16, 10);
    inset->addWidget(control);
    list->addLayout(inset);
}

}  // namespace kaliro
