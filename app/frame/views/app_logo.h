#pragma once

class QLabel;
class QWidget;

namespace kaliro::frame {

// The application logo ("assets/icons/V.png") as a label of `size` by `size`.
QLabel* appLogo(int size, QWidget* parent);

}  // namespace kaliro::frame
