#pragma once

class QWidget;

namespace kaliro {

// Whether the window `view` is shown in is below 600 wide (isCompactWidth of its
// size), so that list views choose their compact tiles.
bool isCompactLayout(const QWidget& view);

}  // namespace kaliro
