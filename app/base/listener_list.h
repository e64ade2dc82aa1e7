#pragma once

#include "app/base/replay_stream.h"
#include "app/base/report_error.h"

#include <functional>
#include <memory>
#include <vector>

namespace kaliro {

// The listeners of an observable object (callbacks without arguments), called in the
// order they were added. A listener that throws is reported under `reportTag` and the
// others still run; one removed while a notification runs is not called any more.
// Single-threaded, like its owner.
class ListenerList {
public:
    using Listener = std::function<void()>;

    explicit ListenerList(QString reportTag) : m_reportTag(std::move(reportTag)) {}

    // Cancelling (or destroying) the subscription removes the listener; it may outlive the list.
    [[nodiscard]] StreamSubscription add(Listener listener)
    {
        auto entry = std::make_shared<Entry>(Entry{std::move(listener)});
        m_entries->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<Entry>>> entries = m_entries;
        return StreamSubscription([entries, entry] {
            entry->active = false;
            if (auto list = entries.lock())
                std::erase(*list, entry);
        });
    }

    void notify() const
    {
        const auto entries = *m_entries;  // listeners may add or remove listeners
        for (const auto& entry : entries) {
            if (!entry->active)
                continue;
            try {
                entry->listener();
            } catch (const std::exception& error) {
                reportError(m_reportTag, error);
            } catch (...) {
                reportError(m_reportTag, QStringLiteral("unknown error"));
            }
        }
    }

    std::size_t size() const { return m_entries->size(); }

private:
    struct Entry {
        Listener listener;
        bool active = true;
    };

    QString m_reportTag;
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> m_entries = std::make_shared<std::vector<std::shared_ptr<Entry>>>();
};

}  // namespace kaliro
