/*
 * Turns up to three callbacks into a chip's behaviour: onSelected hangs on the click, and the
 * other two become menu items handed to EntryGestures. An empty callback connects nothing or adds
 * no item.
 */
#include "app/base/views/selectable_menu_chip.h"

#include "app/base/views/entry_gestures.h"

namespace kaliro {

SelectableMenuChip::SelectableMenuChip(const QString& label, bool selected, std::function<void()> onSelected,
                                       std::function<void()> onDelete, std::function<void()> onEdit, QWidget* parent)
    : ChoiceChip(label, parent)
{
    setSelected(selected);
    if (onSelected)
        connect(this, &QPushButton::clicked, this, [onSelected = std::move(onSelected)] { onSelected(); });
    std::vector<EntryMenuItem> items;
    // Delete is added before Edit, which fixes their order in the list.
    if (onDelete)
        items.push_back({deleteItemText(), std::move(onDelete)});
    if (onEdit)
        items.push_back({editItemText(), std::move(onEdit)});
    m_gestures = new EntryGestures(this, std::move(items));
}

}  // namespace kaliro
