#pragma once

#include "app/routing/control/set_entry_list.h"

#include <QFont>
#include <QFontMetricsF>

#include <array>

namespace kaliro::routing {

// Measures chips in a view's font (bold for a group's label). Made and used on one
// thread: it takes fonts of its own, since a font whose data another thread uses too
// has its font engines thrown out and loaded again each time either thread uses it.
//
// A text of characters that need no shaping (Latin below U+0250, no controls) is
// measured as the sum of its characters' advances, each taken from the font once;
// any other text is shaped. Shaping every text took 4.3 µs a text (430 ms for a set
// of 100,000); the sum leaves out kerning and ligatures, which move a chip's text by
// a pixel or two inside its padding.
class ChipMeasure {
public:
    // A chip of an entry list: its text with padding on both sides, one height, at
    // most the widest (a longer text is shortened when painted); the add chip a square.
    static constexpr int kPadding = 8;
    static constexpr int kHeight = 26;
    static constexpr int kMaxWidth = 360;

    explicit ChipMeasure(const QFont& font);

    int width(const EntryItem& item) const;

private:
    class TextWidths {
    public:
        explicit TextWidths(const QFont& font);
        qreal width(const QString& text) const;

    private:
        static constexpr char16_t kSimpleEnd = 0x250;
        QFontMetricsF m_metrics;
        mutable std::array<qreal, kSimpleEnd> m_advances;  // negative: not taken yet
    };
    std::array<TextWidths, 2> m_texts;  // normal, bold
};

}  // namespace kaliro::routing
