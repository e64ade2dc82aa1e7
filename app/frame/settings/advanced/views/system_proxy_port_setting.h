#pragma once

#include <QWidget>

namespace kaliro {
class ChoiceChip;
}

namespace kaliro::frame {

class AdvancedSettings;
class SettingsTextField;

// Random or static ports for the local SOCKS and HTTP inbounds of the system-proxy
// mode, and the two static ports. Each edit of a port field stores the port when
// the text is one the other inbound does not use; otherwise the stored port stays
// and the field says why.
class SystemProxyPortSetting final : public QWidget {
    Q_OBJECT
public:
    explicit SystemProxyPortSetting(AdvancedSettings& settings, QWidget* parent = nullptr);

    SettingsTextField* socksField() const { return m_socks; }
    SettingsTextField* httpField() const { return m_http; }

private:
    void choose(bool dynamic);
    void showChoice(bool dynamic);

    AdvancedSettings& m_settings;
    ChoiceChip* m_random;
    ChoiceChip* m_static;
    QWidget* m_fields;
    SettingsTextField* m_socks;
    SettingsTextField* m_http;
};

}  // namespace kaliro::frame
