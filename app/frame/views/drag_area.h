#pragma once

#include "app/frame/window/window_frame.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kaliro::frame {

// Dragging it moves the window (by the window system where it can, by hand where it
// cannot, as without a window manager); a double click maximises or restores.
class DragArea : public QWidget {
    Q_OBJECT
public:
    explicit DragArea(WindowFrame& window, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<WindowFrame> m_window;
    // The pointer's offset from the window's corner during a move by hand.
    std::optional<QPoint> m_grab;
};

}  // namespace kaliro::frame
