#pragma once

#include "app/base/preference_enums.h"
#include "app/frame/settings/views/choice_setting.h"

class QLabel;

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

// "Latency Test Method": Real Latency or RTT, stored in pingMode for the node tests and
// the next core start; while Real is chosen a note says what it measures.
class LatencyTestMethodSetting final : public ChoiceSetting {
    Q_OBJECT
public:
    explicit LatencyTestMethodSetting(PreferenceStore& prefs, QWidget* parent = nullptr);

    bool noteShown() const;

private:
    void show(PingMode mode);

    QLabel* m_note;
};

}  // namespace kaliro::frame
