/*
 * Draws whatever bar showBar is given and keeps no queue of its own: an empty optional hides the
 * frame, a value fills label and button, then places and raises it. The geometry is computed by
 * hand in place, for each bar shown and again on each resize of the parent. A click on the button
 * leaves as actionTriggered and does not itself hide the bar.
 */
#include "app/base/views/message_bar_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace kaliro {
namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
}  // namespace

MessageBarHost::MessageBarHost(QWidget* parent) : QFrame(parent), m_label(new QLabel(this)), m_action(new QPushButton(this))
{
    setObjectName(QStringLiteral("messageBar"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setObjectName(QStringLiteral("messageBarText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_label, 1);
    m_action->setObjectName(QStringLiteral("messageBarAction"));
    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->hide();
    layout->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QPushButton::clicked, this, &MessageBarHost::actionTriggered);
    // The parent is dereferenced here, so it must not be null.
    parent->installEventFilter(this);
    hide();
}

void MessageBarHost::showBar(const std::optional<MessageBarQueue::Bar>& bar)
{
    if (!bar) {
        hide();
        return;
    }
    m_label->setText(bar->text);
    const std::optional<BarAction>& action = bar->options.action;
    m_action->setText(action ? action->label : QString());
    m_action->setVisible(action.has_value());
    m_width = bar->options.width;
    place();
    show();
    raise();
}

// isVisibleTo does not ask whether the parent itself is on screen, so the text is also reported in
// a window not yet shown.
QString MessageBarHost::text() const { return isVisibleTo(parentWidget()) ? m_label->text() : QString(); }

QString MessageBarHost::actionLabel() const
{
    return isVisibleTo(parentWidget()) && m_action->isVisibleTo(this) ? m_action->text() : QString();
}

bool MessageBarHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void MessageBarHost::place()
{
    const QWidget* area = parentWidget();
    // A parent 1000 wide gives min(560, 968) = 560 and x = 220; one 400 wide gives 368 and x = 16.
    const int width = std::min(m_width.value_or(kMaxWidth), area->width() - 2 * kMargin);
    // Without a usable height for this width the size hint serves; half the parent's height is the
    // cap.
    const int height = std::min(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height(), area->height() / 2);
    setGeometry((area->width() - width) / 2, area->height() - height - kMargin, width, height);
}

}  // namespace kaliro
