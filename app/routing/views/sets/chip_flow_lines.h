#pragma once

#include <vector>

namespace kaliro::routing {

// Where the chips of a wrapping flow go: chips of one height, left to right, `kGap`
// apart and `kMargin` from the edges; a chip that would pass the line's end starts the
// next line (one wider than the line has a line of its own). Made in one pass over the
// widths; the lines are of one height, so a line's place follows from its number and
// a chip's line is a binary search.
class ChipFlowLines {
public:
    static constexpr int kMargin = 5;
    static constexpr int kGap = 10;

    ChipFlowLines() = default;
    ChipFlowLines(std::vector<int> widths, int lineWidth);

    int lineCount() const { return int(m_lineStarts.size()); }
    // The first chip of `line`, and the one after its last.
    int lineStart(int line) const { return m_lineStarts[std::size_t(line)]; }
    int lineEnd(int line) const;
    int lineOf(int chip) const;
    // The left edge and the width of `chip`.
    int x(int chip) const { return m_x[std::size_t(chip)]; }
    int width(int chip) const { return m_widths[std::size_t(chip)]; }
    // The chip of `line` under `x`, or -1 (a gap, past the end).
    int chipAt(int line, int x) const;
    // The chip of `line` under `x`, else the one before the gap or end `x` is in, else
    // the line's first (a cursor moving to another line).
    int chipNear(int line, int x) const;

private:
    std::vector<int> m_widths;
    std::vector<int> m_x;
    std::vector<int> m_lineStarts;
};

}  // namespace kaliro::routing
