#pragma once

#include "app/frame/views/navigation_control.h"

namespace kaliro::frame {

// The middle layout's navigation rail: not extended, every label shown, the small flat
// connection button leading with 16 below it, the current destination selected.
class CompactNavigationRail final : public QWidget {
    Q_OBJECT
public:
    CompactNavigationRail(QWidget* connectionButton, QWidget* parent = nullptr);

    NavigationControl* navigation() const { return m_navigation; }

    static constexpr int kWidth = 80;

private:
    NavigationControl* m_navigation;
};

}  // namespace kaliro::frame
