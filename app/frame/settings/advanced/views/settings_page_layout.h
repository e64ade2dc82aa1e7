#pragma once

#include <QMargins>

class QVBoxLayout;
class QWidget;

namespace kaliro::frame {

// Lays `page` out as its bar (none: no bar; taken over) above a scrolling body, and
// returns the body's column, inset by `margins`, with no spacing of its own.
QVBoxLayout* layOutSettingsPage(QWidget* page, QWidget* bar, const QMargins& margins);

}  // namespace kaliro::frame
