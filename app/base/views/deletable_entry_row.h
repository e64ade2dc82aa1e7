#pragma once

#include "app/base/views/outcome_chips.h"

#include <QWidget>

#include <functional>

namespace kaliro {

class EntryGestures;

// One entry of a list as a small box in the given colours, as small as its text. Its
// menu offers "Delete" when `onDelete` is given (none otherwise), and a double click
// deletes at once.
class DeletableEntryRow : public QWidget {
    Q_OBJECT
public:
    DeletableEntryRow(const ChipStyle& style, std::function<void()> onDelete, QWidget* parent = nullptr);

    QString label() const;
    EntryGestures& gestures() const { return *m_gestures; }

private:
    QLabel* m_box;
    EntryGestures* m_gestures;
};

}  // namespace kaliro
