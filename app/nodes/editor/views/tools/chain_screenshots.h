#pragma once

#include <QDir>

// Pictures of the chain editor: "Input Manually" on both tabs, a stored chain of
// three hops with the middle one open and with the first one dragged, and the add
// button's menus, in the current language and theme, as a page at 480 and a dialog
// at 1000. False when a picture could not be made.
bool writeChainScreenshots(const QDir& dir, const QString& suffix);
