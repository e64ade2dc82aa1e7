#pragma once

#include <QWidget>

namespace kaliro {

// A horizontal rule with a label in its middle, 10 units of space on either side
// of the label, in the theme's small secondary text.
class LabeledDivider final : public QWidget {
    Q_OBJECT
public:
    explicit LabeledDivider(const QString& label, QWidget* parent = nullptr);
};

}  // namespace kaliro
