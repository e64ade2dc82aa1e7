#pragma once

#include "app/base/views/choice_chip.h"

#include <functional>

namespace kaliro {

class EntryGestures;

// A choice chip with a menu: a tap selects (reported on every tap, as ChoiceChip does);
// the menu lists "Delete" when `onDelete` is given, then "Edit" when `onEdit` is. The
// label's style is the chip's font (setFont).
class SelectableMenuChip : public ChoiceChip {
    Q_OBJECT
public:
    SelectableMenuChip(const QString& label, bool selected, std::function<void()> onSelected, std::function<void()> onDelete,
                       std::function<void()> onEdit, QWidget* parent = nullptr);

    EntryGestures& gestures() const { return *m_gestures; }

private:
    EntryGestures* m_gestures;
};

}  // namespace kaliro
