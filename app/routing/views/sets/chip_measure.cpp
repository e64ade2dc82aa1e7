/*
 * Computes chip widths from text, with one width table for the regular font and one for the bold.
 * Simple characters are measured once and then summed from the table; a text with any other
 * character goes to the font metrics whole.
 */
#include "app/routing/views/sets/chip_measure.h"

#include <cmath>

namespace kaliro::routing {
namespace {

QFont fontOfItsOwn(QFont font, bool bold)
{
    const uint set = font.resolveMask();
    font.setResolveMask(0);  // nothing counts as set, so the change below detaches
    font.setBold(bold);
    font.setResolveMask(set | QFont::WeightResolved);
    return font;
}

bool needsShaping(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD; }

}  // namespace

ChipMeasure::TextWidths::TextWidths(const QFont& font) : m_metrics(font) { m_advances.fill(-1); }

qreal ChipMeasure::TextWidths::width(const QString& text) const
{
    qreal sum = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code >= kSimpleEnd || needsShaping(code))
            return m_metrics.horizontalAdvance(text);
        // A negative value means not measured yet.
        qreal& advance = m_advances[code];
        if (advance < 0)
            advance = m_metrics.horizontalAdvance(c);
        sum += advance;
    }
    return sum;
}

// Regular first, bold second: width() picks by that order.
ChipMeasure::ChipMeasure(const QFont& font) : m_texts{TextWidths(fontOfItsOwn(font, false)), TextWidths(fontOfItsOwn(font, true))} {}

int ChipMeasure::width(const EntryItem& item) const
{
    if (item.kind == EntryItemKind::add)
        return kHeight;
    const qreal text = m_texts[item.kind == EntryItemKind::label ? 1 : 0].width(item.text);
    // Rounded up so the text is not cut; the painter subtracts the same padding and 2 again.
    return std::min(int(std::ceil(text)) + 2 * kPadding + 2, kMaxWidth);
}

}  // namespace kaliro::routing
