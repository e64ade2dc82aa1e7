#pragma once

#include "app/base/views/message_bar_queue.h"

#include <QFrame>

class QLabel;

namespace kaliro {

// The root's message bar: a rounded bar at the bottom of the widget it sits on,
// showing the queue's current text (as plain text, clipped to its edges).
class MessageBarHost final : public QFrame {
    Q_OBJECT
public:
    // Floats over `parent`, kept at its bottom edge as it resizes.
    explicit MessageBarHost(QWidget* parent);

    void showBar(const std::optional<MessageBarQueue::Bar>& bar);
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_label;
};

}  // namespace kaliro
