/*
 * Carries out the Advanced page's edits: the preference is written first, and for settings that
 * need a new configuration the core control is then asked to restart. That order matters, because
 * the restart starts the core from the stored values. Port edits are checked before anything is
 * written and start nothing.
 */
#include "app/frame/settings/advanced/advanced_settings.h"

#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/core_control/controller/start_failure.h"
#include "app/frame/settings/advanced/listen_port.h"
#include "app/frame/settings/advanced/settings_core_control.h"

#include <QCoreApplication>

namespace kaliro::frame {

// The old value is not compared, so choosing the current entry again also restarts a connected
// core.
void AdvancedSettings::chooseSniff(SniffPreference preference)
{
    m_prefs.setSniffPreference(preference);
    restartIfConnected();
}

void AdvancedSettings::setFallbackToProxy(bool enable)
{
    m_prefs.setFallbackToProxy(enable);
    restartIfConnected();
}

void AdvancedSettings::chooseTun46(Tun46Setting setting)
{
    m_prefs.setTun46Setting(setting);
    restartIfConnected();
}

void AdvancedSettings::setRejectQuicHysteria(bool reject)
{
    m_prefs.setRejectQuicHysteria(reject);
    restartIfConnected();
}

void AdvancedSettings::setDynamicSystemProxyPorts(bool dynamic) { m_prefs.setDynamicSystemProxyPorts(dynamic); }

std::optional<QString> AdvancedSettings::editSocksPort(const QString& text)
{
    const std::optional<int> port = listenPort(text);
    if (!port)
        return invalidPortText();
    // Compared with the stored HTTP port, not with text still refused in its field: with 10801
    // stored there, "10801" is refused here.
    if (*port == m_prefs.httpPort())
        return portTakenText(QStringLiteral("HTTP"));
    m_prefs.setSocksPort(*port);
    return std::nullopt;
}

std::optional<QString> AdvancedSettings::editHttpPort(const QString& text)
{
    const std::optional<int> port = listenPort(text);
    if (!port)
        return invalidPortText();
    if (*port == m_prefs.socksPort())
        return portTakenText(QStringLiteral("SOCKS"));
    m_prefs.setHttpPort(*port);
    return std::nullopt;
}

void AdvancedSettings::restartIfConnected()
{
    // The page may be gone when the restart ends; the application object is not.
    whenFinished(m_core.restartIfConnected(), QCoreApplication::instance(), [](Outcome<void> restarted) {
        if (!restarted.ok())
            core_control::showStartFailure(restarted.error);
    });
}

}  // namespace kaliro::frame
