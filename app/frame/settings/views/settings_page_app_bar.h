#pragma once

#include <QString>

#include <functional>
#include <utility>

class QWidget;

namespace kaliro::frame {

// The app bar of a standalone settings page: a back button (object name "backButton")
// that runs `back`, the route's way back, and the title (English, Chinese; object name
// "appBarTitle"), in the current language. No actions.
QWidget* settingsPageAppBar(const std::pair<QString, QString>& title, std::function<void()> back, QWidget* parent);

}  // namespace kaliro::frame
