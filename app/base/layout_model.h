#pragma once

#include <QSizeF>

#include <optional>

namespace kaliro {

// Below this width a window is narrow: pages open instead of dialogs and the narrow
// route table is active.
inline constexpr double kNarrowWindowWidth = 600;

// The root layout's available width. The root sets it on every layout pass and tells
// nobody; readers read it when they need it. Absent before the first layout.
struct LayoutModel {
    std::optional<double> width;
};

// True while the width is unknown or below 600.
bool isNarrowWindow(const LayoutModel& layoutModel);

// Whether list views choose their compact tiles: a width below 600. Unlike
// isNarrowWindow, a width that is not a number is not compact.
bool isCompactWidth(QSizeF size);

// The columns of a tile grid (the selectors page, the DNS servers): one per full 300
// units, and one on a narrower page.
int selectorGridColumns(int width);

}  // namespace kaliro
