#pragma once

#include "app/base/notifier.h"
#include "app/base/views/message_bar_queue.h"

#include <QObject>
#include <QPointer>

namespace kaliro {

class MessageBarHost;

// The application's notifier: message bars through the root's message bar host, one
// at a time; dialogs as modal message boxes over the window. Installs itself while
// alive. Every text is shown as plain text.
class WidgetNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    // `schedule` defaults to a single-shot timer of this object.
    explicit WidgetNotifier(MessageBarHost* host, MessageBarQueue::Schedule schedule = {});
    ~WidgetNotifier() override;

    BarId showSnackbar(const QString& text, std::chrono::milliseconds duration, const BarOptions& options) override;
    void hideSnackbar(BarId id) override;
    // Returns once the user has closed the dialog.
    void showDialog(const QString& title, const QString& text) override;

    const MessageBarQueue& queue() const { return m_queue; }

private:
    void runCurrentAction();

    QPointer<MessageBarHost> m_host;
    MessageBarQueue m_queue;
};

}  // namespace kaliro
