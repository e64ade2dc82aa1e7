/*
 * Derives layout choices from a width in logical units.
 */
#include "app/base/layout_model.h"

#include <algorithm>

namespace kaliro {

bool isNarrowWindow(const LayoutModel& layoutModel) { return !layoutModel.width || *layoutModel.width < kNarrowWindowWidth; }

bool isCompactWidth(QSizeF size)
{
    // A NaN width compares false.
    return size.width() < kNarrowWindowWidth;
}

// A width of 650 gives 2 columns; 299 divides to 0 and is raised to 1.
int selectorGridColumns(int width) { return std::max(1, width / 300); }

}  // namespace kaliro
