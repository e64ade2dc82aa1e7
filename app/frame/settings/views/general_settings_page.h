#pragma once

#include <QWidget>

namespace kaliro::frame {

class SettingTile;
struct SettingsPlace;
struct SettingsServices;

// The settings of the program itself: the language tile (it opens the language page on
// the nearest navigator), the update tile when the caller gives one, the theme, the
// latency test method, start on boot and Always ON. Standalone it has the app bar
// "General".
class GeneralSettingsPage final : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsPage(const SettingsServices& services, const SettingsPlace& place, QWidget* parent = nullptr);

    SettingTile* languageTile() const { return m_languageTile; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showLanguage();

    const SettingsServices& m_services;
    SettingTile* m_languageTile;
};

}  // namespace kaliro::frame
