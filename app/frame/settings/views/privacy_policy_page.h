#pragma once

#include <QWidget>

namespace kaliro {
class ToggleSwitch;
}

namespace kaliro::frame {

class LogSharingConsent;
struct SettingsPlace;
struct SettingsServices;

// What the diagnostic logs hold, the button to the maker's privacy policy and the
// consent switch for sharing them, which starts from shareLog and switches log sharing.
class PrivacyPolicyPage final : public QWidget {
    Q_OBJECT
public:
    PrivacyPolicyPage(const SettingsServices& services, const SettingsPlace& place, QWidget* parent = nullptr);

    ToggleSwitch* consentSwitch() const { return m_switch; }

private:
    ToggleSwitch* m_switch;
    LogSharingConsent* m_consent;
};

}  // namespace kaliro::frame
