#include "app/base/views/choice_chip.h"

#include <QStyle>

namespace kaliro {

ChoiceChip::ChoiceChip(const QString& label, QWidget* parent) : QPushButton(label, parent)
{
    setProperty("variant", QStringLiteral("chip"));
    setProperty("selected", false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ChoiceChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setProperty("selected", selected);
    // The style sheet picks the look by the property: re-read it.
    style()->unpolish(this);
    style()->polish(this);
}

}  // namespace kaliro
