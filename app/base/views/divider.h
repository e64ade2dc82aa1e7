#pragma once

class QFrame;
class QVBoxLayout;
class QWidget;

namespace kaliro {

// A horizontal rule, drawn by the style sheet's divider rule.
QFrame* newDivider(QWidget* parent);

// A row of a settings list: a divider, then `control` 16 units in from the sides and
// 10 from the dividers. The divider belongs to the control's parent.
void addDividedRow(QVBoxLayout* list, QWidget* control);

}  // namespace kaliro
