/*
 * Shows a centred label in place of a view and keeps both its English and Chinese text, so that a
 * language change only needs relabel() to choose again. pageNames() supplies the two texts for a
 * routed page, and the constructor taking a page adds a back button when it is given an action.
 * placeholderViewFactories() fills the shell's slots with the same widget, but leaves routed pages
 * to PageStack, which knows whether they need a way back.
 */
#include "app/frame/views/placeholder_page.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/frame/views/app_logo.h"
#include "app/frame/views/shell_view_factories.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::frame {

std::pair<QString, QString> pageNames(const Page& page)
{
    switch (page.id) {
    case PageId::nodesPage:
        return {QStringLiteral("Nodes"), QStringLiteral("节点")};
    case PageId::logPage:
        return {QStringLiteral("Connection log"), QStringLiteral("连接日志")};
    case PageId::routePage:
        return {QStringLiteral("Routing"), QStringLiteral("路由")};
    case PageId::serverManagementPage:
        return {QStringLiteral("Servers"), QStringLiteral("服务器")};
    // Without a chosen item the split page is named after the account item; the prefix is put
    // before each language's title separately, so the pair stays in step.
    case PageId::settingsSplitPage: {
        const auto [english, chinese] = settingItemTitle(page.settingItem.value_or(SettingItem::account));
        return {QStringLiteral("Settings: ") + english, QStringLiteral("设置：") + chinese};
    }
    case PageId::settingsListPage:
        return {QStringLiteral("Settings"), QStringLiteral("设置")};
    case PageId::accountPage:
        return settingItemTitle(SettingItem::account);
    case PageId::generalSettingsPage:
        return settingItemTitle(SettingItem::general);
    case PageId::privacyPolicyPage:
        return settingItemTitle(SettingItem::privacyPolicy);
    case PageId::contactUsPage:
        return settingItemTitle(SettingItem::contactUs);
    case PageId::openSourceNoticePage:
        return settingItemTitle(SettingItem::openSourceSoftwareNotice);
    case PageId::advancedSettingsPage:
        return settingItemTitle(SettingItem::advanced);
    case PageId::proxySharePage:
        return {QStringLiteral("Proxy Share"), QStringLiteral("代理共享")};
    // Leaves the switch instead of returning, so that the function also ends in a return for a
    // value outside the listed cases.
    case PageId::debugLogPage:
        break;
    }
    return settingItemTitle(SettingItem::debugLog);
}

PlaceholderPage::PlaceholderPage(QString english, QString chinese, QWidget* parent)
    : QWidget(parent), m_english(std::move(english)), m_chinese(std::move(chinese)), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto* layout = new QVBoxLayout(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setProperty("textStyle", QStringLiteral("title"));
    layout->addWidget(m_label, 1);
    relabel();
}

// The delegated constructor has already built the layout and label, with m_back still null, so an
// empty onBack can simply stop here.
PlaceholderPage::PlaceholderPage(const Page& page, std::function<void()> onBack, QWidget* parent)
    : PlaceholderPage(pageNames(page).first, pageNames(page).second, parent)
{
    if (!onBack)
        return;
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(20, 20));
    m_back->setIcon(themedIcon(QStringLiteral("navigation/back"), palette().color(QPalette::WindowText)));
    connect(m_back, &QToolButton::clicked, this, std::move(onBack));
    // Index 0 puts the button above the label, whose stretch of 1 keeps taking the remaining
    // height.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_back, 0, Qt::AlignLeft);
    // The first relabel() ran before the button existed; this one gives it its tooltip.
    relabel();
}

QString PlaceholderPage::name() const { return m_label->text(); }

void PlaceholderPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The text depends only on the language, while the icon has its colour fixed when it is made
    // and must be made again for a new palette.
    if (event->type() == QEvent::LanguageChange)
        relabel();
    else if (event->type() == QEvent::PaletteChange && m_back)
        m_back->setIcon(themedIcon(QStringLiteral("navigation/back"), palette().color(QPalette::WindowText)));
}

void PlaceholderPage::relabel()
{
    m_label->setText(tr2(m_english, m_chinese));
    if (m_back)
        m_back->setToolTip(tr2(QStringLiteral("Back"), QStringLiteral("返回")));
}

ShellViewFactories placeholderViewFactories()
{
    return ShellViewFactories{
        [](Size size, bool, QWidget* parent) -> QWidget* {
            // Small and middle buttons show an icon only: the logo stands in for it.
            if (size != Size::large)
                return appLogo(size == Size::middle ? 56 : 40, parent);
            // Only the large button has room for text, so it alone is a label, held at 200 by 56.
            auto* button = new PlaceholderPage(QStringLiteral("Connection"), QStringLiteral("连接"), parent);
            button->setFixedSize(200, 56);
            return button;
        },
        [](QWidget* parent) -> QWidget* {
            return new PlaceholderPage(QStringLiteral("Home panel"), QStringLiteral("主面板"), parent);
        },
        [](const Page&, bool, QWidget*) -> QWidget* { return nullptr; },
    };
}

}  // namespace kaliro::frame
