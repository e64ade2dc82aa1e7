/*
 * Lists the program's packages and then the core's components as tiles, and reads a licence text
 * only when its tile is clicked. The constructor lays out the intro, the source link and the
 * scrolling list, and each tile's click leads to showLicense with that tile's own name and path.
 * From there the text goes to a dialog host made of the window, the layout model and the
 * navigator. A failure on the way ends as a snackbar, and the page stays usable.
 */
#include "app/frame/settings/views/open_source_notice_page.h"

#include "app/base/error.h"
#include "app/base/notifier.h"
#include "app/base/views/labeled_divider.h"
#include "app/frame/settings/maker_links.h"
#include "app/frame/settings/open_source_notices.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/localized_texts.h"
#include "app/frame/settings/views/setting_tile.h"
#include "app/frame/settings/views/settings_page_frame.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/settings/views/show_license_text.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaliro::frame {

// Keeps only the navigator and the layout model for later clicks, not the two structs they come
// from. Both must therefore stay valid while the page can be clicked.
OpenSourceNoticePage::OpenSourceNoticePage(const SettingsServices& services, const SettingsPlace& place, QWidget* parent)
    : QWidget(parent), m_navigator(place.navigator), m_layoutModel(services.layoutModel)
{
    setObjectName(QStringLiteral("openSourceNoticePage"));
    QVBoxLayout* column = settingsPageColumn(this, place, settingItemTitle(SettingItem::openSourceSoftwareNotice));
    auto* texts = new LocalizedTexts(this);
    auto* intro = settingsParagraph(this);
    texts->set(intro,
        QStringLiteral("Due to use of open source projects under the MPL-2.0 license, part of the source code of this "
                       "software needs to be disclosed, please click the button below to view."),
        QStringLiteral("因用到了使用MPL2.0协议的开源项目,本软件部分代码需要公开,请点击下方按钮查看。"));
    column->addWidget(intro);
    column->addSpacing(10);
    auto* source = new QPushButton(this);
    source->setObjectName(QStringLiteral("sourceCodeButton"));
    source->setProperty("variant", QStringLiteral("text"));
    texts->set(source, QStringLiteral("URL to source code"), QStringLiteral("源码链接"));
    UrlLauncher& urls = services.urls;
    // The address is looked up at the click, and the launcher is captured by reference.
    connect(source, &QPushButton::clicked, this, [&urls] { urls.openUrl(makerLinks().sourceRepository); });
    column->addWidget(source, 0, Qt::AlignLeft);
    column->addSpacing(10);

    auto* list = new QWidget(this);
    auto* tiles = new QVBoxLayout(list);
    // Room for the scroll bar beside the arrows.
    tiles->setContentsMargins(0, 0, 12, 0);
    tiles->setSpacing(2);
    // Serves both loops below, so the two kinds of tile look and behave alike. The name stands for
    // both languages, and the click handler holds its own copies of name and path instead of
    // references into the lists.
    const auto addTile = [this, list, tiles](const QString& name, const QString& path) {
        auto* tile = new SettingTile(QString(), {name, name}, std::nullopt, list);
        tile->setObjectName(QStringLiteral("licenseTile"));
        connect(tile, &SettingTile::clicked, this, [this, name, path] { showLicense(name, path); });
        tiles->addWidget(tile);
    };
    for (const OpenSourcePackage& package : openSourcePackages())
        addTile(package.name, package.licensePath);
    // The divider belongs between the loops: tiles are added in list order, so what comes after it
    // reads as part of the core.
    tiles->addWidget(new LabeledDivider(QStringLiteral("内核"), list));
    for (const CoreComponent& component : coreComponents())
        addTile(component.label, component.licensePath);
    tiles->addStretch(1);
    // The list takes the height left over by the intro and the button, and scrolls within it.
    column->addWidget(verticalScrollArea(list, this), 1);
}

void OpenSourceNoticePage::showLicense(const QString& name, const QString& path)
{
    // This runs from a click, and Qt does not support exceptions that leave a slot and pass
    // through its event loop, so everything is caught here.
    try {
        // The text is loaded as an argument, before showLicenseText is entered, so a failed load
        // opens nothing. window() is asked at each click and gives the window the page is in at
        // that time.
        showLicenseText(FormDialogHost{window(), m_layoutModel, m_navigator}, name,
            loadLicenseText(path));
    } catch (...) {
        showSnackbar(QStringLiteral("Failed to load license: ") + errorText(std::current_exception()));
    }
}

}  // namespace kaliro::frame
