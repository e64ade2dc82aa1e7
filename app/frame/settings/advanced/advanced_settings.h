#pragma once

#include "app/base/preference_enums.h"

#include <QString>

#include <optional>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

class SettingsCoreControl;

// What the controls of the Advanced page do: each stores its preference at once.
// Sniffing, fallback to proxy, the TUN IP versions and rejecting QUIC towards
// Hysteria nodes only reach a running core through a new configuration, so they
// restart a connected core (started without waiting; a failure is shown as a failed
// start). The system-proxy ports are used at the next start.
class AdvancedSettings {
public:
    AdvancedSettings(PreferenceStore& prefs, SettingsCoreControl& core) : m_prefs(prefs), m_core(core) {}

    PreferenceStore& prefs() const { return m_prefs; }
    SettingsCoreControl& core() const { return m_core; }

    void chooseSniff(SniffPreference preference);
    void setFallbackToProxy(bool enable);
    void chooseTun46(Tun46Setting setting);
    void setRejectQuicHysteria(bool reject);
    void setDynamicSystemProxyPorts(bool dynamic);
    // Stores the port when the text is one (listenPort) that the other system-proxy
    // inbound does not listen on (two inbounds cannot share a port): none. Otherwise
    // the stored port stays and the message says why.
    std::optional<QString> editSocksPort(const QString& text);
    std::optional<QString> editHttpPort(const QString& text);

private:
    void restartIfConnected();

    PreferenceStore& m_prefs;
    SettingsCoreControl& m_core;
};

}  // namespace kaliro::frame
