/*
 * Records snackbars and dialogs in lists that a test can read back. The show and hide overrides
 * add or mark entries under m_mutex, and the accessors return copies made under the same lock, so
 * a caller can walk them while other threads go on showing messages.
 */
#pragma once

#include "app/base/notifier.h"

#include <QStringList>

#include <mutex>
#include <vector>

namespace kaliro {

// Keeps every message it is asked to show, for tests; installs itself while alive.
class RecordingNotifier : public Notifier {
public:
    struct Bar {
        BarId id;
        QString text;
        std::chrono::milliseconds duration;
        BarOptions options;
        // Hiding only sets this flag; the entry stays in bars() and barTexts().
        bool hidden = false;
    };
    struct Dialog {
        QString title;
        QString text;
    };

    RecordingNotifier() { setNotifier(this); }
    ~RecordingNotifier() override
    {
        // Another notifier may have been installed since, and that one must stay.
        if (notifier() == this)
            setNotifier(nullptr);
    }

    BarId showSnackbar(const QString& text, std::chrono::milliseconds duration, const BarOptions& options) override
    {
        std::lock_guard lock(m_mutex);
        // The id is incremented first, so the first bar gets 1.
        m_bars.push_back({++m_lastId, text, duration, options});
        return m_lastId;
    }
    void hideSnackbar(BarId id) override
    {
        std::lock_guard lock(m_mutex);
        for (Bar& bar : m_bars)
            if (bar.id == id)
                bar.hidden = true;
    }
    void showDialog(const QString& title, const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_dialogs.push_back({title, text});
    }

    std::vector<Bar> bars() const
    {
        std::lock_guard lock(m_mutex);
        return m_bars;
    }
    QStringList barTexts() const
    {
        std::lock_guard lock(m_mutex);
        QStringList texts;
        for (const Bar& bar : m_bars)
            texts << bar.text;
        return texts;
    }
    std::vector<Dialog> dialogs() const
    {
        std::lock_guard lock(m_mutex);
        return m_dialogs;
    }

private:
    mutable std::mutex m_mutex;
    BarId m_lastId = 0;
    std::vector<Bar> m_bars;
    std::vector<Dialog> m_dialogs;
};

}  // namespace kaliro
