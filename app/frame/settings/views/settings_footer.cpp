/*
 * Stacks two centred text buttons and the version line in one column. The button texts are handed
 * to a LocalizedTexts child instead of being set here, and each click goes out through the
 * UrlLauncher, which is held by reference and therefore has to outlive the footer.
 */
#include "app/frame/settings/views/settings_footer.h"

#include "app/frame/settings/maker_links.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/localized_texts.h"
#include "app/frame/settings/views/themed_icon.h"
#include "app/frame/settings/views/version_label.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

QPushButton* textButton(const QString& icon, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    setThemedIcon(button, icon, QPalette::Highlight, 18);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

SettingsFooter::SettingsFooter(UrlLauncher& urls, QFuture<PackageInfo> package, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsFooter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto* texts = new LocalizedTexts(this);
    column->addSpacing(5);
    auto* website = textButton(QStringLiteral("settings/website"), QStringLiteral("websiteButton"), this);
    texts->set(website, QStringLiteral("Website"), QStringLiteral("网站"));
    // The capture refers to the launcher itself, so it stays valid after the constructor returns.
    // With the footer as context the connection ends when the footer is destroyed. The address is
    // looked up at the click, not when the button is made.
    connect(website, &QPushButton::clicked, this, [&urls] { urls.openUrl(makerLinks().website); });
    column->addWidget(website, 0, Qt::AlignHCenter);
    column->addSpacing(5);
    auto* rate = textButton(QStringLiteral("settings/rate"), QStringLiteral("rateButton"), this);
    texts->set(rate, QStringLiteral("Rate Kaliro"), QStringLiteral("评价Kaliro"));
    connect(rate, &QPushButton::clicked, this, [&urls] { rateKaliro(urls); });
    column->addWidget(rate, 0, Qt::AlignHCenter);
    // The future is passed on without waiting for it, so building the footer does not block on the
    // package information.
    column->addWidget(new VersionLabel(std::move(package), this));
}

}  // namespace kaliro::frame
