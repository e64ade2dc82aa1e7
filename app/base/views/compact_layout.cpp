/*
 * Measures the top-level window, not the view, whose own width may be smaller.
 */
#include "app/base/views/compact_layout.h"

#include "app/base/layout_model.h"

#include <QWidget>

namespace kaliro {

bool isCompactLayout(const QWidget& view) { return isCompactWidth(QSizeF(view.window()->size())); }

}  // namespace kaliro
