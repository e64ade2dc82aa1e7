#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace kaliro {

// An icon of assets/icons (":/assets/icons/<name>.svg") drawn in `color` where
// the picture says currentColor, `size` pixels square; each size and screen scale is
// rendered sharp when first drawn.
QIcon themedIcon(const QString& name, const QColor& color, int size = 20);

}  // namespace kaliro
