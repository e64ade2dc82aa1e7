#pragma once

#include <QPushButton>

namespace kaliro {

// A choice chip: one of a set of mutually exclusive options. It is not a toggle:
// every click reports, also on the chip already selected, and the owner sets the
// selection from its state.
class ChoiceChip : public QPushButton {
    Q_OBJECT
public:
    explicit ChoiceChip(const QString& label, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

private:
    bool m_selected = false;
};

}  // namespace kaliro
