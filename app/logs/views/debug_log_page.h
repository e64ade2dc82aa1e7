#pragma once

#include "app/logs/debug_log_switch.h"

#include <QWidget>

class QLabel;

namespace kaliro {
class PreferenceStore;
class ToggleSwitch;
}

namespace kaliro::logs {

// The "Debug Log" settings page (least form: the switch). The switch starts from
// enableDebugLog; a toggle stores it, restarts a connected core and, switched off,
// deletes the debug logs. `appBar` (taken over, may be null) stands at the top: the
// frame's settings app bar when the page is a route of its own.
class DebugLogPage final : public QWidget {
    Q_OBJECT
public:
    DebugLogPage(PreferenceStore& prefs, DebugLogCore core, QWidget* appBar, QWidget* parent = nullptr);

    ToggleSwitch* debugLogSwitch() const { return m_switch; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void relabel();

    QLabel* m_label;
    ToggleSwitch* m_switch;
};

}  // namespace kaliro::logs
