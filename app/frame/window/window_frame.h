#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace kaliro::frame {

// The application's hold on the host's main window: its frameless chrome (minimise,
// maximise or restore, system moves and resizes), showing and hiding, and its
// window events. With prevent-close on, a close request of the window arrives as
// closeRequested() instead of closing it. UI thread.
class WindowFrame final : public QObject {
    Q_OBJECT
public:
    // Makes `window` frameless (before it is first shown) and follows its events.
    explicit WindowFrame(QWidget* window, QObject* parent = nullptr);
    ~WindowFrame() override;

    QWidget* window() const { return m_window; }

    void minimize();
    // Maximises, or restores a maximised window.
    void toggleMaximize();
    bool isMaximized() const;
    void hide();
    // Shows the window (restoring it first when minimised), raises and focuses it.
    void showAndFocus();
    // Closes the window for good (the host then ends the program); lifts prevent-close.
    void close();

    void setPreventClose(bool prevent) { m_preventClose = prevent; }
    bool preventClose() const { return m_preventClose; }

    // A move or resize led by the window system from the current press; false where
    // it cannot (no window manager), so the caller moves or resizes by hand.
    bool startSystemMove();
    bool startSystemResize(Qt::Edges edges);
    QPoint position() const;
    QSize size() const;

signals:
    void closeRequested();
    void moved(QPoint position);
    void resized(QSize size);
    // Minimised, maximised or restored.
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_preventClose = false;
};

}  // namespace kaliro::frame
