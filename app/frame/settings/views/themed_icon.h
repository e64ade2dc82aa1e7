#pragma once

#include <QPalette>
#include <QString>

class QAbstractButton;
class QLabel;

namespace kaliro::frame {

// Gives a button (or a label) the icon `name` of assets/icons in the palette's colour
// `role`, painted again whenever the theme changes the palette.
void setThemedIcon(QAbstractButton* button, const QString& name, QPalette::ColorRole role, int size);
void setThemedIcon(QLabel* label, const QString& name, QPalette::ColorRole role, int size);

}  // namespace kaliro::frame
