#pragma once

class QLayout;
class QWidget;

namespace kaliro::nodes::selectors {

// The "Node Chain" heading with its help tip, above a NodeChainList (the selector
// editor's and the home panel's manual card's).
QLayout* makeNodeChainTitle(QWidget* parent);

}  // namespace kaliro::nodes::selectors
