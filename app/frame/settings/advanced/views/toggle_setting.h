#pragma once

#include <QWidget>

#include <functional>

namespace kaliro {
class ToggleSwitch;
}

namespace kaliro::frame {

// A row of a label and a switch at the far end, with an optional note under it.
// The switch starts at `checked`; every toggle reports the new value.
class ToggleSetting : public QWidget {
    Q_OBJECT
public:
    ToggleSetting(const QString& label, const QString& note, bool checked, std::function<void(bool)> toggled,
                  QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return m_switch; }

private:
    ToggleSwitch* m_switch;
};

}  // namespace kaliro::frame
