#include "app/base/layout_model.h"

namespace kaliro {

bool isNarrowWindow(const LayoutModel& layoutModel) { return !layoutModel.width || *layoutModel.width < kNarrowWindowWidth; }

bool isCompactWidth(QSizeF size)
{
    // A NaN width compares false.
    return size.width() < kNarrowWindowWidth;
}

}  // namespace kaliro
