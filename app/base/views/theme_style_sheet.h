#pragma once

#include "app/base/views/color_scheme.h"

#include <QString>

namespace kaliro {

// The application's style sheet in the colours of a scheme. Views opt into its
// variants through object names and the "variant" and "textStyle" properties.
QString themeStyleSheet(const ColorScheme& colors);

// "#rrggbb", or "rgba(r, g, b, a)" for a colour that is not opaque.
QString cssColor(const QColor& color);

}  // namespace kaliro
