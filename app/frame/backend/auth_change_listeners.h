#pragma once

#include "app/base/listener_list.h"
#include "app/frame/account/auth_backend.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

namespace kaliro::frame {

// The listeners of the session's changes, called at once and in order: a change made
// by a listener (a sign-out from inside a sign-in listener) reaches everybody after
// the change being delivered. A listener whose context is gone is skipped. UI thread.
class AuthChangeListeners {
public:
    [[nodiscard]] StreamSubscription add(QObject* context, std::function<void(const AuthChange&)> listener)
    {
        return m_listeners.add([this, context = QPointer<QObject>(context), listener = std::move(listener)] {
            if (context)
                listener(m_queue.front());
        });
    }

    void notify(AuthChange change)
    {
        m_queue.push_back(std::move(change));
        if (m_queue.size() > 1)
            return;  // delivered by the notify() under way, after the change before it
        while (!m_queue.empty()) {
            m_listeners.notify();
            m_queue.pop_front();
        }
    }

private:
    ListenerList m_listeners{QStringLiteral("authStateChange")};
    std::deque<AuthChange> m_queue;
};

}  // namespace kaliro::frame
