/*
 * Builds a tile for each entry of kSettingItems and keeps the tiles in a map by item, so that a
 * selection can find them. A click only leaves as itemTapped; the highlight does not move until
 * the owner calls setSelected().
 */
#include "app/frame/settings/views/settings_list.h"

#include "app/frame/settings/views/setting_tile.h"
#include "app/frame/settings/views/settings_footer.h"
#include "app/frame/settings/views/settings_services.h"

#include <QVBoxLayout>

namespace kaliro::frame {

SettingsList::SettingsList(const SettingsServices& services, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settingsList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("settingsListContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    for (const SettingItem item : kSettingItems) {
        auto* tile = new SettingTile(settingItemIcon(item), settingItemTitle(item), settingItemSubtitle(item), content);
        connect(tile, &SettingTile::clicked, this, [this, item] { emit itemTapped(item); });
        column->addWidget(tile);
        m_tiles.emplace(item, tile);
    }
    column->addWidget(new SettingsFooter(services.urls, services.packageInfo(), content));
    // The stretch takes the height left over when the area is taller than its contents, which
    // keeps the tiles together at the top.
    column->addStretch(1);
    setWidget(content);
}

void SettingsList::setSelected(std::optional<SettingItem> item)
{
    // An empty optional equals no item, so passing none clears the highlight on each tile.
    for (const auto& [each, tile] : m_tiles)
        tile->setSelected(each == item);
}

}  // namespace kaliro::frame
