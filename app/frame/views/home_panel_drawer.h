#pragma once

#include <QWidget>

#include <functional>

namespace kaliro::frame {

// A navigation drawer whose only content is the home panel, 10 from every side; it
// scrolls when the panel is taller than the window.
class HomePanelDrawer final : public QWidget {
    Q_OBJECT
public:
    HomePanelDrawer(const std::function<QWidget*(QWidget* parent)>& makeHomePanel, QWidget* parent = nullptr);

    QWidget* homePanel() const { return m_homePanel; }

    static constexpr int kWidth = 360;

private:
    QWidget* m_homePanel;
};

}  // namespace kaliro::frame
