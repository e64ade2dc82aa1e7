#pragma once

class QApplication;

namespace kaliro {

// Draws a ring around the button that has the keyboard focus while the user moves
// through the window with the keyboard (Tab, Shift+Tab, a shortcut), and none after a
// click: the style sheet's :focus cannot tell the two apart, so a clicked button
// would keep a ring. A dialog that closes gives the focus back with its ring when
// the keyboard had brought it there. Installed once per application; later calls do
// nothing.
void installKeyboardFocusRing(QApplication& app);

}  // namespace kaliro
