#pragma once

class QApplication;

namespace kaliro {

// Enter and Return press the focused button, as Space does: Qt gives them only to a
// dialog's default button, so a user moving through the window with Tab could reach
// a navigation entry or a tool button and not press it with Enter. Buttons a dialog
// already answers Enter for keep Qt's behaviour. Installed once per application.
void installEnterActivatesButtons(QApplication& app);

}  // namespace kaliro
