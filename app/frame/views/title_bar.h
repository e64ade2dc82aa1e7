#pragma once

#include "app/frame/window/window_frame.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace kaliro::frame {

// The window buttons of the frameless window: minimise, maximise or restore (its
// icon shows which), and close, which only hides the window.
class TitleBar final : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(WindowFrame& window, QWidget* parent = nullptr);

    QToolButton* minimizeButton() const { return m_minimize; }
    QToolButton* maximizeButton() const { return m_maximize; }
    QToolButton* closeButton() const { return m_close; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcons();

    QPointer<WindowFrame> m_window;
    QToolButton* m_minimize;
    QToolButton* m_maximize;
    QToolButton* m_close;
};

}  // namespace kaliro::frame
