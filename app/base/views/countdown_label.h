#pragma once

#include <QLabel>
#include <QTimer>

#include <functional>

namespace kaliro {

// A text that counts down in whole seconds ("60s" ... "0s") and calls `onFinished`
// on the tick after it showed 0s. Removing the label stops it: a label destroyed
// before the end never calls `onFinished`.
class CountdownLabel final : public QLabel {
    Q_OBJECT
public:
    CountdownLabel(int seconds, std::function<void()> onFinished, QWidget* parent = nullptr);

    int remaining() const { return m_remaining; }
    bool running() const { return m_timer.isActive(); }
    // One second has passed (the label's own timer calls it).
    void tick();

private:
    void showRemaining();

    int m_remaining;
    std::function<void()> m_onFinished;
    QTimer m_timer;
};

}  // namespace kaliro
