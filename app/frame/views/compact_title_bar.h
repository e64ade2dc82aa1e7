#pragma once

#include "app/frame/views/drag_area.h"

class QToolButton;

namespace kaliro::frame {

// The title bar of the narrower layouts, 44 high: a drag area with the logo at its
// left, the button that opens the home panel drawer, then the window buttons.
class CompactTitleBar final : public DragArea {
    Q_OBJECT
public:
    CompactTitleBar(WindowFrame& window, QWidget* parent = nullptr);

    QToolButton* homePanelButton() const { return m_homePanelButton; }

    static constexpr int kHeight = 44;

signals:
    void homePanelRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QToolButton* m_homePanelButton;
};

}  // namespace kaliro::frame
