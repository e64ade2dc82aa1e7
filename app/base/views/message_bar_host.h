#pragma once

#include "app/base/views/message_bar_queue.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace kaliro {

// The root's message bar: a rounded bar at the bottom of the widget it sits on,
// showing the queue's current text (as plain text, clipped to its edges) and the
// bar's action button, if it has one; at most 560 wide, or the bar's own width.
class MessageBarHost final : public QFrame {
    Q_OBJECT
public:
    // Floats over `parent`, kept at its bottom edge as it resizes.
    explicit MessageBarHost(QWidget* parent);

    void showBar(const std::optional<MessageBarQueue::Bar>& bar);
    QString text() const;
    // The action button's label while a bar with an action shows, else empty.
    QString actionLabel() const;

signals:
    // The action button was pressed; the notifier runs the bar's action.
    void actionTriggered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_label;
    QPushButton* m_action;
    std::optional<int> m_width;
};

}  // namespace kaliro
