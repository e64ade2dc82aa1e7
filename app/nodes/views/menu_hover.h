#pragma once

class QMenu;
class QWidget;

namespace kaliro::nodes {

// A popup menu takes the pointer: the widget that opened it gets no leave event
// and keeps drawing its hover colour after the menu closes with the pointer
// elsewhere. When `menu` hides, `opener` is told again whether the pointer is over it.
void followHoverAfter(QMenu* menu, QWidget* opener);

}  // namespace kaliro::nodes
