#pragma once

#include <QFuture>
#include <QRect>

class QWidget;

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

// The main window's first appearance: the stored size (windowWidth, windowHeight), the
// hidden title bar (the application draws its own), the normal state, not on top, in
// the taskbar, then the stored place. The host program shows the window with the root
// view's first frame, so the window is not shown here. Finished when it returns; logs
// "window initialized".
QFuture<void> initWindow(QWidget& window, const PreferenceStore& prefs);

// The frame made to fit the area: no larger than it, and moved inside it.
QRect fitIntoArea(const QRect& frame, const QRect& area);

// Moves the window to the stored windowX/windowY when both are stored and the window
// placed there meets some screen's available area, fitted into the area of the screen
// that shows most of it; otherwise centres it.
void restoreWindowPosition(QWidget& window, const PreferenceStore& prefs);

// Centres the window in the available area of the screen under the mouse cursor, or of
// the primary screen when none is, at its current size or the area's when that is smaller.
void centerWindow(QWidget& window);

}  // namespace kaliro::frame
