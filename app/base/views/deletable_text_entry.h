#pragma once

#include <QLabel>

#include <functional>

namespace kaliro {

class EntryGestures;

// One entry as plain text. Its menu always lists "Delete", disabled without `onDelete`;
// a double click deletes at once when it is given.
class DeletableTextEntry : public QLabel {
    Q_OBJECT
public:
    DeletableTextEntry(const QString& label, std::function<void()> onDelete, QWidget* parent = nullptr);

    EntryGestures& gestures() const { return *m_gestures; }

private:
    EntryGestures* m_gestures;
};

}  // namespace kaliro
