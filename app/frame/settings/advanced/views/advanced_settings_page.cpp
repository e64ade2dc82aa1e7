/*
 * Builds the Advanced page as one column of rows and opens the Proxy Share page from its first
 * row. The rows share one AdvancedSettings object, made from the context's preferences and core,
 * and read and write their values through it. The tile stores nothing itself; its click leads to
 * the navigator.
 */
#include "app/frame/settings/advanced/views/advanced_settings_page.h"

#include "app/base/localization.h"
#include "app/base/views/divider.h"
#include "app/base/views/form_dialog.h"
#include "app/frame/settings/advanced/views/fallback_to_proxy_setting.h"
#include "app/frame/settings/advanced/views/hysteria_reject_quic_setting.h"
#include "app/frame/settings/advanced/views/proxy_share_page.h"
#include "app/frame/settings/advanced/views/proxy_share_tile.h"
#include "app/frame/settings/advanced/views/settings_page_bar.h"
#include "app/frame/settings/advanced/views/settings_page_layout.h"
#include "app/frame/settings/advanced/views/sniff_setting.h"
#include "app/frame/settings/advanced/views/system_proxy_port_setting.h"
#include "app/frame/settings/advanced/views/tun_ip_setting.h"

#include <QVBoxLayout>

namespace kaliro::frame {

// m_settings is built from m_context and not from the parameter, which has been moved from by
// then. This relies on m_context being declared before m_settings.
AdvancedSettingsPage::AdvancedSettingsPage(AdvancedSettingsContext context, bool standalone, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_standalone(standalone), m_settings(m_context.prefs, m_context.core)
{
    setObjectName(QStringLiteral("advancedSettingsPage"));
    // Stays null when embedded, and the layout then gets no bar.
    QWidget* bar = nullptr;
    if (standalone)
        bar = new SettingsPageBar(tr2(QStringLiteral("Advanced"), QStringLiteral("高级")), m_context.back, nullptr, this);
    QVBoxLayout* list = layOutSettingsPage(this, bar, QMargins(0, 8, 8, 0));
    QWidget* body = list->parentWidget();
    auto* tile = new ProxyShareTile(body);
    connect(tile, &ProxyShareTile::clicked, this, &AdvancedSettingsPage::openProxyShare);
    list->addWidget(tile);
    addDividedRow(list, new SniffSetting(m_settings, body));
    addDividedRow(list, new FallbackToProxySetting(m_settings, body));
    addDividedRow(list, new TunIpSetting(m_settings, body));
    addDividedRow(list, new SystemProxyPortSetting(m_settings, body));
    addDividedRow(list, new HysteriaRejectQuicSetting(m_settings, body));
    // The fixed space keeps room below the last row, and the stretch takes up spare height so that
    // the rows stay together at the top.
    list->addSpacing(100);
    list->addStretch(1);
}

void AdvancedSettingsPage::openProxyShare()
{
    // The navigator holds the page and outlives it; this page may be gone first.
    PageNavigator& navigator = m_context.navigator;
    // The callback captures the navigator and not this page, so closing the pushed page never
    // touches a member here.
    navigator.pushPage(new ProxySharePage(m_context.prefs, m_context.core, m_standalone,
                                          [&navigator](QWidget* page) { navigator.removePage(page); }));
}

}  // namespace kaliro::frame
