#pragma once

#include "app/logs/debug_log_actions.h"
#include "app/logs/debug_log_switch.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace kaliro {
class BusySpinner;
class PreferenceStore;
class ToggleSwitch;
}  // namespace kaliro

namespace kaliro::logs {

// The "Debug Log" settings page: the switch (stores enableDebugLog, restarts a
// connected core and, switched off, deletes the debug logs), the explanation, and
// Upload and Save to Download. `appBar` (taken over, may be null) stands at the top:
// the frame's settings app bar when the page is a route of its own. An upload runs
// while the page lives; a second press gets its own dialog and waits for the first.
class DebugLogPage final : public QWidget {
    Q_OBJECT
public:
    DebugLogPage(PreferenceStore& prefs, DebugLogCore core, QWidget* appBar, QWidget* parent = nullptr);
    DebugLogPage(PreferenceStore& prefs, DebugLogCore core, DebugLogActions actions, QWidget* appBar, QWidget* parent = nullptr);

    ToggleSwitch* debugLogSwitch() const { return m_switch; }
    QPushButton* uploadButton() const { return m_upload; }
    QPushButton* saveButton() const { return m_save; }
    bool uploading() const { return m_uploads > 0; }

    void saveDebugLogsToDownloads();
    void uploadLogs();

protected:
    void changeEvent(QEvent* event) override;

private:
    void relabel();
    void showUploading();

    DebugLogCore m_core;
    DebugLogActions m_actions;
    QLabel* m_label;
    ToggleSwitch* m_switch;
    QLabel* m_explanation;
    QPushButton* m_upload;
    BusySpinner* m_spinner;
    QPushButton* m_save;
    int m_uploads = 0;
};

}  // namespace kaliro::logs
