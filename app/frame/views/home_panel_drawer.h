#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kaliro::frame {

// A navigation drawer whose only content is the home panel, 10 from every side; it
// scrolls when the panel is taller than the window. The panel is made when the drawer
// is first shown (or asked for): below 1600 pixels it waits in the closed side drawer,
// and making its cards was a sixth of the window's start.
class HomePanelDrawer final : public QWidget {
    Q_OBJECT
public:
    HomePanelDrawer(std::function<QWidget*(QWidget* parent)> makeHomePanel, QWidget* parent = nullptr);

    QWidget* homePanel();

    static constexpr int kWidth = 360;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<QWidget*(QWidget* parent)> m_makeHomePanel;
    QVBoxLayout* m_layout;
    QWidget* m_homePanel = nullptr;
};

}  // namespace kaliro::frame
