#include "app/base/layout_model.h"

namespace kaliro {

bool isNarrowWindow(const LayoutModel& layoutModel)
{
    return !layoutModel.width || *layoutModel.width < kNarrowWindowWidth;
}

}  // namespace kaliro
