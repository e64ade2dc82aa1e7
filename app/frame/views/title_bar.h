#pragma once

#include "app/frame/window/window_frame.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

namespace kaliro::frame {

// The window buttons of the frameless window: minimise, maximise or restore (its
// icon shows which), and close, which only hides the window. Where there is no tray to
// bring a hidden window back, close is the window's close request (which ends the
// program, its clean-up first) instead.
class TitleBar final : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(WindowFrame& window, QWidget* parent = nullptr, std::function<bool()> trayAvailable = defaultTrayAvailable);

    static bool defaultTrayAvailable();

    QToolButton* minimizeButton() const { return m_minimize; }
    QToolButton* maximizeButton() const { return m_maximize; }
    QToolButton* closeButton() const { return m_close; }

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateIcons();

    QPointer<WindowFrame> m_window;
    QToolButton* m_minimize;
    QToolButton* m_maximize;
    QToolButton* m_close;
};

}  // namespace kaliro::frame
