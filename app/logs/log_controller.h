#pragma once

#include <QObject>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::logs {

// The connection log's controller over the core's log stream, with its filters and
// buffer. The root creates it at once with the preferences (not on first use) and
// provides it to every view. UI thread.
//
// Not built yet: its state and events, the log stream subscription, the filters, the
// 1000-entry buffer and the switches stored in the preferences.
class LogController : public QObject {
public:
    explicit LogController(PreferenceStore& prefs, QObject* parent = nullptr) : QObject(parent), m_prefs(prefs) {}

private:
    PreferenceStore& m_prefs;
};

}  // namespace kaliro::logs
