#pragma once

#include <QObject>

class QSocketNotifier;

namespace kaliro::host {

// Turns SIGTERM into a signal on the UI thread, so that the host can tell the
// application before it ends. One instance per process.
class TerminationSignal final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace kaliro::host
