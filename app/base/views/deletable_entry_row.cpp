/*
 * Puts a chip in a row that handles the gestures, with one delete callback serving both the menu
 * item and the gesture handler.
 */
#include "app/base/views/deletable_entry_row.h"

#include "app/base/views/entry_gestures.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kaliro {

DeletableEntryRow::DeletableEntryRow(const ChipStyle& style, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), m_box(makeChip(style, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_box);
    // The gestures are the row's, wherever on the box they land.
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    std::vector<EntryMenuItem> items;
    // The callback is copied here because it is still needed for the move below.
    if (onDelete)
        items.push_back({deleteItemText(), onDelete});
    m_gestures = new EntryGestures(this, std::move(items), std::move(onDelete));
}

QString DeletableEntryRow::label() const { return m_box->text(); }

}  // namespace kaliro
