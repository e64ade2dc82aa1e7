#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace kaliro {
class PageNavigator;
}

namespace kaliro::frame {

// A licence text as a full page: the app bar titled with the name, the text selectable
// and scrolling, 16 units from every edge. Its back button takes it off `navigator`.
class LicenseTextPage final : public QWidget {
    Q_OBJECT
public:
    LicenseTextPage(const QString& name, const QString& text, PageNavigator& navigator, QWidget* parent = nullptr);
};

// The selectable, scrolling licence text both forms show.
QPlainTextEdit* licenseTextView(const QString& text, QWidget* parent);

}  // namespace kaliro::frame
