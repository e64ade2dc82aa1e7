#pragma once

class QHBoxLayout;
class QPushButton;

namespace kaliro {

// The one order of every dialog's buttons: free space, the button that closes without
// doing anything, then the confirming one last (none for a dialog that only informs).
// Both stay owned by their dialog; the row goes into the dialog's layout.
QHBoxLayout* newDialogButtonRow(QPushButton* dismiss, QPushButton* confirm = nullptr);

}  // namespace kaliro
