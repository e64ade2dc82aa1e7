#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace kaliro {
class ToggleSwitch;
}

namespace kaliro::frame {

// A row of a label, flexible space and a switch, with a note below it after `noteGap`
// units; texts in the current language.
class SwitchSetting : public QWidget {
    Q_OBJECT
public:
    SwitchSetting(const std::pair<QString, QString>& label, const std::pair<QString, QString>& note, int noteGap,
        QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return m_toggle; }

private:
    ToggleSwitch* m_toggle;
};

}  // namespace kaliro::frame
