/*
 * Moves the Proxy Share form between the stored preferences and the page. Saving runs the same
 * validation the page can ask for, writes only when no field has an error, and then has the core
 * control apply what was stored.
 */
#include "app/frame/settings/advanced/proxy_share_form.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/frame/settings/advanced/listen_port.h"
#include "app/frame/settings/advanced/settings_core_control.h"
#include "app/routing/rules/address_validation.h"

namespace kaliro::frame {

namespace {

QString invalidIpText() { return tr2(QStringLiteral("Invalid IP"), QStringLiteral("无效的IP")); }

}  // namespace

ProxyShareForm storedProxyShareForm(const PreferenceStore& prefs)
{
    return ProxyShareForm{prefs.proxyShare(), prefs.proxyShareListenAddress(), QString::number(prefs.proxyShareListenPort()),
                          prefs.socksUdpAccociateAddress()};
}

ProxyShareErrors validateProxyShare(const ProxyShareForm& form)
{
    ProxyShareErrors errors;
    if (!form.share)
        return errors;
    // Empty and malformed addresses get different messages, so the empty case is tested first.
    if (form.address.isEmpty())
        errors.address = tr2(QStringLiteral("Invalid Address"), QStringLiteral("地址有误"));
    else if (!routing::isValidIpAddress(form.address))
        errors.address = invalidIpText();
    if (!listenPort(form.port))
        errors.port = invalidPortText();
    // This address is optional: empty passes, and only a non-empty text has to be an IP address.
    if (!form.udpAssociateAddress.isEmpty() && !routing::isValidIpAddress(form.udpAssociateAddress))
        errors.udpAssociateAddress = invalidIpText();
    return errors;
}

ProxyShareErrors saveProxyShare(const ProxyShareForm& form, PreferenceStore& prefs, SettingsCoreControl& core)
{
    const ProxyShareErrors errors = validateProxyShare(form);
    if (errors.any())
        return errors;
    // The preferences are written before applyProxyShare, which is given no values of its own.
    prefs.setProxyShare(form.share);
    if (form.share) {
        prefs.setProxyShareListenAddress(form.address);
        // Validation passed with the switch on, so listenPort has a value for this text.
        prefs.setProxyShareListenPort(*listenPort(form.port));
        prefs.setSocksUdpAccociateAddress(form.udpAssociateAddress);
    }
    // It logs its own failures; nobody waits for it.
    core.applyProxyShare();
    return errors;
}

}  // namespace kaliro::frame
