#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <mutex>
#include <utility>

namespace kaliro {

// Work posted from any thread to run on the thread of a context object, until
// cancelled. A cancel waits for a post in flight: once cancel() returns nothing more
// is posted, so the context may be destroyed right after it (what was posted goes
// with the context). Without that, a thread that checked before the cancel could post
// to a context being destroyed, leaving an event for a receiver that is gone.
class QueuedDelivery {
public:
    explicit QueuedDelivery(QObject* context) : m_context(context) {}
    QueuedDelivery(const QueuedDelivery&) = delete;
    QueuedDelivery& operator=(const QueuedDelivery&) = delete;

    void cancel()
    {
        std::lock_guard lock(m_posting);
        m_active = false;
    }
    bool active() const { return m_active; }
    // On the context's thread only: the context, or null once it is gone.
    QObject* context() const { return m_context.data(); }

    // Posts `what` to the context's thread unless cancelled or the context is gone.
    // A cancel may still come before it runs: `what` checks active() itself.
    template <typename F>
    void post(F&& what)
    {
        std::lock_guard lock(m_posting);
        QObject* context = m_context.data();
        if (m_active && context)
            QMetaObject::invokeMethod(context, std::forward<F>(what), Qt::QueuedConnection);
    }

private:
    QPointer<QObject> m_context;
    std::atomic<bool> m_active{true};
    std::mutex m_posting;
};

}  // namespace kaliro
