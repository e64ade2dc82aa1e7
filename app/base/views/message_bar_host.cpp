#include "app/base/views/message_bar_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace kaliro {
namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
}  // namespace

MessageBarHost::MessageBarHost(QWidget* parent) : QFrame(parent), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("messageBar"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setObjectName(QStringLiteral("messageBarText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_label);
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
    place();
    show();
    raise();
}

QString MessageBarHost::text() const
{
    return isVisibleTo(parentWidget()) ? m_label->text() : QString();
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
    const int width = std::min(kMaxWidth, area->width() - 2 * kMargin);
    const int height = std::min(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height(), area->height() / 2);
    setGeometry((area->width() - width) / 2, area->height() - height - kMargin, width, height);
}

}  // namespace kaliro
