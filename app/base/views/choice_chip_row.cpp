/*
 * Keeps chips in a flow layout, connects their clicks to the callers' callbacks and can empty the
 * row for refilling.
 */
#include "app/base/views/choice_chip_row.h"

#include "app/base/views/flow_layout.h"

namespace kaliro {

ChoiceChipRow::ChoiceChipRow(QWidget* parent) : QWidget(parent) { new FlowLayout(this, 5, 5); }

ChoiceChip* ChoiceChipRow::addChip(const QString& label, std::function<void()> onTap)
{
    auto* chip = new ChoiceChip(label, this);
    connect(chip, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    layout()->addWidget(chip);
    return chip;
}

void ChoiceChipRow::clear()
{
    // takeAt() only detaches an item, so the chip and its layout item are deleted separately.
    // Pointers from addChip() dangle afterwards.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace kaliro
