/*
 * Connects the notifier interface to the message bar queue and its host: the queue decides which
 * bar is current, the host shows it, and a press on the host's action comes back here to be run.
 * The host is held weakly, so bars and dialogs cope with its absence.
 */
#include "app/base/views/widget_notifier.h"

#include "app/base/views/message_bar_host.h"

#include <QMessageBox>
#include <QTimer>

namespace kaliro {

WidgetNotifier::WidgetNotifier(MessageBarHost* host, MessageBarQueue::Schedule schedule)
    : m_host(host), m_queue(schedule ? std::move(schedule)
                                     : MessageBarQueue::Schedule([this](std::chrono::milliseconds duration, std::function<void()> expire) {
                                           // With this object as context, a pending expiry is
                                           // dropped when the notifier is destroyed.
                                           QTimer::singleShot(duration, this, std::move(expire));
                                       }),
                            [this](const std::optional<MessageBarQueue::Bar>& bar) {
                                if (m_host)
                                    m_host->showBar(bar);
                            })
{
    if (m_host)
        connect(m_host, &MessageBarHost::actionTriggered, this, &WidgetNotifier::runCurrentAction);
    setNotifier(this);
}

WidgetNotifier::~WidgetNotifier()
{
    // A notifier installed later stays in place.
    if (notifier() == this)
        setNotifier(nullptr);
}

Notifier::BarId WidgetNotifier::showSnackbar(const QString& text, std::chrono::milliseconds duration, const BarOptions& options)
{
    return m_queue.show(text, duration, options);
}

void WidgetNotifier::runCurrentAction()
{
    // A copy, so the action outlives the bar's removal below.
    const std::optional<MessageBarQueue::Bar> bar = m_queue.current();
    if (!bar || !bar->options.action)
        return;
    // Down first: the action may open a modal dialog, and the bar must not wait behind it.
    m_queue.hide(bar->id);
    if (bar->options.action->onPressed)
        bar->options.action->onPressed();
}

void WidgetNotifier::hideSnackbar(BarId id) { m_queue.hide(id); }

void WidgetNotifier::showDialog(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, m_host ? m_host->window() : nullptr);
    box.setTextFormat(Qt::PlainText);
    // Runs a nested event loop, so other events are handled before this returns.
    box.exec();
}

}  // namespace kaliro
