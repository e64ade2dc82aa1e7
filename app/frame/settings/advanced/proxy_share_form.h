#pragma once

#include <QString>

#include <optional>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

class SettingsCoreControl;

// The Proxy Share page's form: the share switch and the texts of its three fields.
struct ProxyShareForm {
    bool share = false;
    QString address;
    QString port;
    QString udpAssociateAddress;
    bool operator==(const ProxyShareForm&) const = default;
};

// The message under each field that does not pass; none where it passes.
struct ProxyShareErrors {
    std::optional<QString> address;
    std::optional<QString> port;
    std::optional<QString> udpAssociateAddress;
    bool any() const { return address || port || udpAssociateAddress; }
    bool operator==(const ProxyShareErrors&) const = default;
};

// The form as the stored preferences fill it.
ProxyShareForm storedProxyShareForm(const PreferenceStore& prefs);

// Only the fields shown take part: with the switch off there are none.
ProxyShareErrors validateProxyShare(const ProxyShareForm& form);

// Validates the form; when it passes, stores it and starts applying it to a
// connected core without waiting. With the switch off only the switch is stored: the
// hidden fields keep the stored address and ports for the next time it is turned on.
ProxyShareErrors saveProxyShare(const ProxyShareForm& form, PreferenceStore& prefs, SettingsCoreControl& core);

}  // namespace kaliro::frame
