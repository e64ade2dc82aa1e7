#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

class QWidget;

namespace kaliro {

// Calls `held` with the press position (in the widget's coordinates) once the left
// button has been held on the widget for the platform's press-and-hold interval
// without moving a drag distance. The release that ends such a press is swallowed,
// so a held button is not also clicked. Owned by the widget it watches.
class PressAndHold : public QObject {
    Q_OBJECT
public:
    PressAndHold(QWidget* widget, std::function<void(QPoint)> held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    std::function<void(QPoint)> m_held;
    QTimer m_timer;
    QPoint m_pressedAt;
    bool m_fired = false;
};

}  // namespace kaliro
