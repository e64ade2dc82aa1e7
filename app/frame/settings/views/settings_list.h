#pragma once

#include "app/frame/router/setting_item.h"

#include <QScrollArea>

#include <map>
#include <optional>

namespace kaliro::frame {

class SettingTile;
struct SettingsServices;

// The one scrolling list of both settings layouts: a tile per item in display order,
// then the footer.
class SettingsList final : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsList(const SettingsServices& services, QWidget* parent = nullptr);

    // Highlights the item's tile (none: no tile).
    void setSelected(std::optional<SettingItem> item);
    SettingTile* tile(SettingItem item) const { return m_tiles.at(item); }

signals:
    void itemTapped(SettingItem item);

private:
    std::map<SettingItem, SettingTile*> m_tiles;
};

}  // namespace kaliro::frame
