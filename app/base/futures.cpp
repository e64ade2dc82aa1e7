#include "app/base/futures.h"

#include <QThread>

#include <unordered_set>

namespace kaliro::futures_detail {
namespace {

// A child of the application object: the watchers left when it goes are deleted
// with it. A set, so that ten thousand waits ending one by one stay linear.
class PendingWatchers : public QObject {
public:
    explicit PendingWatchers(QObject* application) : QObject(application) {}
    ~PendingWatchers() override
    {
        std::unordered_set<QObject*> left;
        left.swap(watchers);
        for (QObject* watcher : left)
            delete watcher;
    }

    std::unordered_set<QObject*> watchers;
};

PendingWatchers& pendingWatchers()
{
    static QPointer<PendingWatchers> pending;
    if (!pending)
        pending = new PendingWatchers(QCoreApplication::instance());
    return *pending;
}

}  // namespace

void keepWatcher(QObject* watcher)
{
    pendingWatchers().watchers.insert(watcher);
}

void forgetWatcher(QObject* watcher)
{
    pendingWatchers().watchers.erase(watcher);
}

void deleteWatcherSoon(QObject* watcher)
{
    // Queued on the keeper rather than deleteLater(): deferred deletes wait for an
    // event loop level that a test's or a benchmark's processEvents() never reaches.
    QMetaObject::invokeMethod(
        &pendingWatchers(), [guard = QPointer<QObject>(watcher)] { delete guard.data(); }, Qt::QueuedConnection);
}

void onUiThread(std::function<void()> attach)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread())
        attach();
    else
        QMetaObject::invokeMethod(application, std::move(attach), Qt::QueuedConnection);
}

}  // namespace kaliro::futures_detail
