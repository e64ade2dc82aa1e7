#pragma once

#include "app/frame/window/window_frame.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

namespace kaliro::frame {

// One edge or corner of the frameless window: dragging it resizes the window (by the
// window system where it can, by hand where it cannot).
class ResizeGrip final : public QWidget {
    Q_OBJECT
public:
    ResizeGrip(WindowFrame& window, Qt::Edges edges, QWidget* parent);
    Qt::Edges edges() const { return m_edges; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<WindowFrame> m_window;
    Qt::Edges m_edges;
    // The window's geometry and the pointer at the press, during a resize by hand.
    std::optional<std::pair<QRect, QPoint>> m_start;
};

// The eight grips along the edges of `host` (the root view filling the window),
// kept in place as it resizes and hidden while the window is maximised, since a
// frameless window has no resize borders of its own.
class ResizeGrips final : public QObject {
    Q_OBJECT
public:
    ResizeGrips(WindowFrame& window, QWidget* host);

    static constexpr int kThickness = 6;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<WindowFrame> m_window;
    QWidget* m_host;
    std::vector<ResizeGrip*> m_grips;
};

// The window geometry after dragging `edges` of `start` by `delta`, no smaller than `minimum`.
QRect resizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum);

}  // namespace kaliro::frame
