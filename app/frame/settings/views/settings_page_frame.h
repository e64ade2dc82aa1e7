#pragma once

#include <utility>

#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kaliro::frame {

struct SettingsPlace;

// Lays out an informational settings page: the app bar `title` when standalone, then a
// column inset by 16 units left and right, which is returned for the page's contents.
QVBoxLayout* settingsPageColumn(QWidget* page, const SettingsPlace& place, const std::pair<QString, QString>& title);

// A plain-text label that wraps, for a page's paragraphs.
QLabel* settingsParagraph(QWidget* parent);

// A frameless area scrolling `content` vertically, its width following the area's.
QScrollArea* verticalScrollArea(QWidget* content, QWidget* parent);

}  // namespace kaliro::frame
