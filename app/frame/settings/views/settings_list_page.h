#pragma once

#include <QWidget>

namespace kaliro::frame {

class SettingsList;
struct SettingsServices;

// The settings of a narrow window: the list without an app bar; a tile opens its
// item's page as a route of its own ("/setting/<segment>", replacing the location).
class SettingsListPage final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsListPage(const SettingsServices& services, QWidget* parent = nullptr);

    SettingsList* list() const { return m_list; }

private:
    SettingsList* m_list;
};

}  // namespace kaliro::frame
