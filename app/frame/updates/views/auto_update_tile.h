#pragma once

#include "app/frame/updates/auto_update_tile_state.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kaliro {
class BusySpinner;
class ToggleSwitch;
}

namespace kaliro::frame {

class AutoUpdateService;

// The general settings page's tile of the self-update: the "Auto Update" switch, its
// description, what the update is doing (checking, downloading, a newer release, a
// failed check) and the "Check and Update" button. Drawn from AutoUpdateTileState on
// every change of the service; `switchSubscriptionUpdates` is the subscription
// switch's steps, run with the switch (may be empty).
class AutoUpdateTile : public QWidget {
    Q_OBJECT
public:
    AutoUpdateTile(AutoUpdateService& service, std::function<void(bool)> switchSubscriptionUpdates, QWidget* parent = nullptr);

    AutoUpdateTileState& state() { return *m_state; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    AutoUpdateTileState* m_state;
    QLabel* m_title;
    ToggleSwitch* m_switch;
    QLabel* m_description;
    BusySpinner* m_progress;
    QLabel* m_activity;
    QPushButton* m_check;
};

}  // namespace kaliro::frame
