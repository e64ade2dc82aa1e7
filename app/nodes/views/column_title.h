#pragma once

#include "app/base/preference_enums.h"

#include <QString>

#include <optional>

namespace kaliro::nodes {

// The header content of a column: its word, or on a narrow window (below 600, or
// not measured yet) an icon of assets/icons for Area, Usable, Speed, Latency and
// Select, with the word as its tooltip. The icon also stands when the words do not
// fit their cells (`wordFits` false: English words in the narrow columns just above
// 600, a sorted column's word beside its arrow). `highlighted` draws it in the accent
// colour.
struct ColumnTitle {
    QString text;  // empty when an icon stands instead
    QString iconName;  // empty when the word is shown
    QString tooltip;  // the word, for icon titles
    bool highlighted = false;
};
ColumnTitle columnTitle(Col column, bool highlighted, std::optional<double> windowWidth, bool wordFits = true);

// Whether the column has an icon to stand for its word.
bool columnHasIcon(Col column);

// The column's word in the current language ("" for the select column).
QString columnWord(Col column);

}  // namespace kaliro::nodes
