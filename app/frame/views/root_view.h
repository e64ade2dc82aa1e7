#pragma once

#include <QWidget>

namespace kaliro {

// The application's root view. For now it shows the application's name only; the
// frame's navigation and pages take its place.
class RootView final : public QWidget {
    Q_OBJECT
public:
    explicit RootView(QWidget* parent = nullptr);
};

}  // namespace kaliro
