#pragma once

#include "app/base/views/choice_chip.h"

#include <QWidget>

#include <functional>

namespace kaliro {

// A wrapping row of choice chips, 5 units apart in both directions.
class ChoiceChipRow : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceChipRow(QWidget* parent = nullptr);

    // Adds a chip whose every tap runs `onTap`.
    ChoiceChip* addChip(const QString& label, std::function<void()> onTap);
    // Removes every chip.
    void clear();
};

}  // namespace kaliro
