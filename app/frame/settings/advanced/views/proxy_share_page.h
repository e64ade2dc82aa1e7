#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace kaliro {
class PreferenceStore;
class ToggleSwitch;
}

namespace kaliro::frame {

class SettingsCoreControl;
class SettingsTextField;

// Sharing the proxy with the local network: the share switch and, while it is on,
// the listen address, port and SOCKS UDP associate address. Nothing is stored
// until Save, which checks the fields shown, stores them, applies them to a
// connected core and closes the page. Standalone, Save sits in the bar; otherwise
// a button ends the form.
class ProxySharePage final : public QWidget {
    Q_OBJECT
public:
    // Takes the page off its navigator: the bar's way back, and Save once it passed.
    using Close = std::function<void(QWidget* page)>;
    ProxySharePage(PreferenceStore& prefs, SettingsCoreControl& core, bool standalone, Close close, QWidget* parent = nullptr);

    ToggleSwitch* shareSwitch() const { return m_switch; }
    SettingsTextField* addressField() const { return m_address; }
    SettingsTextField* portField() const { return m_port; }
    SettingsTextField* udpAssociateField() const { return m_udpAssociate; }
    QPushButton* saveButton() const { return m_save; }

private:
    void save();

    PreferenceStore& m_prefs;
    SettingsCoreControl& m_core;
    Close m_close;
    ToggleSwitch* m_switch;
    QWidget* m_fields;
    SettingsTextField* m_address;
    SettingsTextField* m_port;
    SettingsTextField* m_udpAssociate;
    QPushButton* m_save;
};

}  // namespace kaliro::frame
