/*
 * Breaks a list of chip widths into lines and answers position queries from the result. The
 * constructor fills one left edge per chip and the first chip of each line, both ascending within
 * their range, which is what lets the lookups use binary search.
 */
#include "app/routing/views/sets/chip_flow_lines.h"

#include <algorithm>
#include <utility>

namespace kaliro::routing {

ChipFlowLines::ChipFlowLines(std::vector<int> widths, int lineWidth) : m_widths(std::move(widths))
{
    m_x.reserve(m_widths.size());
    int x = kMargin;
    for (std::size_t chip = 0; chip < m_widths.size(); ++chip) {
        // With a line width of 100 and widths 40, 40, 30, the second chip ends at 95 and just fits
        // with its margin; the third would start at 105 and wraps.
        if (chip == 0 || (x > kMargin && x + m_widths[chip] + kMargin > lineWidth)) {
            m_lineStarts.push_back(int(chip));
            x = kMargin;
        }
        m_x.push_back(x);
        x += m_widths[chip] + kGap;
    }
}

int ChipFlowLines::lineEnd(int line) const
{
    return line + 1 < lineCount() ? m_lineStarts[std::size_t(line + 1)] : int(m_x.size());
}

int ChipFlowLines::lineOf(int chip) const
{
    return int(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), chip) - m_lineStarts.begin()) - 1;
}

int ChipFlowLines::chipNear(int line, int x) const
{
    const auto first = m_x.begin() + lineStart(line);
    const auto after = std::upper_bound(first, m_x.begin() + lineEnd(line), x);
    return int((after == first ? first : after - 1) - m_x.begin());
}

int ChipFlowLines::chipAt(int line, int x) const
{
    if (line < 0 || line >= lineCount())
        return -1;
    const int chip = chipNear(line, x);
    return x >= m_x[std::size_t(chip)] && x < m_x[std::size_t(chip)] + m_widths[std::size_t(chip)] ? chip : -1;
}

}  // namespace kaliro::routing
