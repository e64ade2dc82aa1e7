#pragma once

#include <QAbstractButton>

namespace kaliro {

// An on/off switch: a rounded track with a knob, in the theme's palette. Checkable;
// a click flips it and reports the new value through `clicked(bool)`.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kaliro
