/*
 * Builds a plain-text label and leaves its menu and double click to EntryGestures.
 */
#include "app/base/views/deletable_text_entry.h"

#include "app/base/views/entry_gestures.h"

namespace kaliro {

DeletableTextEntry::DeletableTextEntry(const QString& label, std::function<void()> onDelete, QWidget* parent) : QLabel(label, parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Copies `onDelete`, since the callback itself is moved into the double click next.
    std::vector<EntryMenuItem> items{{deleteItemText(), onDelete}};
    m_gestures = new EntryGestures(this, std::move(items), std::move(onDelete));
}

}  // namespace kaliro
