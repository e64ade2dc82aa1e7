#pragma once

#include "app/base/views/color_scheme.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace kaliro {

// How an outcome chip of a routing rule looks: its label and colours.
struct ChipStyle {
    QString label;
    QColor background;
    QColor foreground;
    bool operator==(const ChipStyle&) const = default;
};

// The schemes of the outcome chips, from their seeds (green for a proxy selector,
// pink for "Direct"), in the brightness of the current theme.
ColorScheme proxyChipColors(bool dark);
ColorScheme directChipColors(bool dark);

// Rebuilds directChip and blockChip for the current language and the theme's
// colours; the routing views call it before they show rule outcomes.
void initDirectBlockChips(const ColorScheme& theme);
// The chips of the last initDirectBlockChips.
const ChipStyle& directChip();
const ChipStyle& blockChip();

// A chip label: rounded corners of radius 5, an invisible 1-unit outline, no
// inner padding, text weight 500.
QLabel* makeChip(const ChipStyle& style, QWidget* parent = nullptr);

}  // namespace kaliro
