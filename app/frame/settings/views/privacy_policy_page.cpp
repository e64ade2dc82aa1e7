/*
 * Shows a button to the policy and a switch for sharing logs, and puts a LogSharingConsent object
 * between that switch and the preference store. A click goes to the consent object, which gets the
 * stored value, the function that applies the setting and the function that stores it. Its signals
 * come back to the page: a changed value moves the switch, and a failure shows a snackbar. The
 * store and the launcher are captured by reference and must outlive the page.
 */
#include "app/frame/settings/views/privacy_policy_page.h"

#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/base/views/toggle_switch.h"
#include "app/frame/settings/log_sharing_consent.h"
#include "app/frame/settings/maker_links.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/localized_texts.h"
#include "app/frame/settings/views/settings_page_frame.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/settings/views/switch_setting.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::frame {

PrivacyPolicyPage::PrivacyPolicyPage(const SettingsServices& services, const SettingsPlace& place, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("privacyPolicyPage"));
    QVBoxLayout* column = settingsPageColumn(this, place, settingItemTitle(SettingItem::privacyPolicy));
    auto* texts = new LocalizedTexts(this);
    auto* intro = settingsParagraph(this);
    texts->set(intro,
        QStringLiteral("Kaliro only collects diagnostic logs if the switch button below is on. These logs do not contain "
                       "personal data. Please click the button below to view the detailed privacy policy."),
        QStringLiteral("Kaliro只在下方按钮开启的情况下收集诊断日志，这些日志不包含您的个人数据。详细的隐私政策请点击下方按钮查看。"));
    column->addWidget(intro);
    column->addSpacing(10);
    auto* policy = new QPushButton(this);
    policy->setObjectName(QStringLiteral("privacyPolicyButton"));
    policy->setMinimumHeight(40);
    // Lets the button fill the width of the column while its height stays fixed.
    policy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    texts->set(policy, QStringLiteral("Privacy Policy"), QStringLiteral("隐私政策"));
    UrlLauncher& urls = services.urls;
    // The policy address is put together from the maker's links at the click, not when the page is
    // built.
    connect(policy, &QPushButton::clicked, this, [&urls] { urls.openUrl(makerLinks().page(QStringLiteral("/privacy"))); });
    column->addWidget(policy);
    column->addSpacing(10);
    auto* consent = new SwitchSetting({QStringLiteral("Share diagnostic logs with developers"), QStringLiteral("分享诊断日志给开发者")},
        {QStringLiteral("Diagnostic logs does not link to you, and does not contain personal data"),
            QStringLiteral("诊断日志不与您建立关联，也不包含个人数据")},
        5, this);
    column->addWidget(consent);
    column->addStretch(1);

    m_switch = consent->toggle();
    PreferenceStore& prefs = services.prefs;
    // The page never writes the preference itself; it only hands over this setter. Storing the
    // value from the click handler as well would bypass the consent object.
    m_consent = new LogSharingConsent(prefs.shareLog(), services.setLogSharing, [&prefs](bool value) { prefs.setShareLog(value); },
        this);
    // The switch takes its first state from the consent object, so the two agree before the
    // signals are connected.
    m_switch->setChecked(m_consent->value());
    connect(m_switch, &ToggleSwitch::clicked, m_consent, &LogSharingConsent::set);
    // The way back from the consent object to the switch. Without it, a value that changes there
    // would leave the switch showing the old state.
    connect(m_consent, &LogSharingConsent::valueChanged, m_switch, &ToggleSwitch::setChecked);
    connect(m_consent, &LogSharingConsent::failed, this, [](const QString& message) { showSnackbar(message); });
}

}  // namespace kaliro::frame
