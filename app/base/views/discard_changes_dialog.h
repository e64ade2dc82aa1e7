#pragma once

class QWidget;

namespace kaliro {

// Asks "Discard changes?" over `parent` with "Keep Editing" and "Discard" (Enter and
// Escape keep editing); true when the user chose to discard.
bool confirmDiscardChanges(QWidget* parent);

}  // namespace kaliro
