#pragma once

#include "app/frame/settings/advanced/views/menu_setting.h"

class QLabel;

namespace kaliro::frame {

class AdvancedSettings;

// The IP versions of the TUN adapter; while they follow the default physical NIC a
// note says what that means.
class TunIpSetting final : public MenuSetting {
    Q_OBJECT
public:
    explicit TunIpSetting(AdvancedSettings& settings, QWidget* parent = nullptr);

private:
    void showNoteFor(int value);

    QLabel* m_note;
};

}  // namespace kaliro::frame
