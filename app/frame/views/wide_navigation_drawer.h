#pragma once

#include "app/frame/views/navigation_control.h"

namespace kaliro::frame {

// The widest layout's navigation: the logo, the large flat connection button, then the
// destinations with the current one selected.
class WideNavigationDrawer final : public QWidget {
    Q_OBJECT
public:
    WideNavigationDrawer(QWidget* connectionButton, QWidget* parent = nullptr);

    NavigationControl* navigation() const { return m_navigation; }

    static constexpr int kWidth = 260;

private:
    NavigationControl* m_navigation;
};

}  // namespace kaliro::frame
