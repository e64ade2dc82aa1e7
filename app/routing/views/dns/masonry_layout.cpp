/*
 * Places items in equal columns, putting each one where the most room is left at the top.
 * heightForWidth and setGeometry both go through arrange, so the height asked for matches the
 * placement. Measured heights are cached for one column width at a time and dropped by invalidate.
 */
#include "app/routing/views/dns/masonry_layout.h"

#include "app/base/layout_model.h"

#include <QWidget>

#include <algorithm>

namespace kaliro::routing {

MasonryLayout::MasonryLayout(QWidget* parent, int spacing, int bottomSpace) : QLayout(parent), m_bottomSpace(bottomSpace)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

MasonryLayout::~MasonryLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void MasonryLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

// Returns null past the end, which is what stops loops that take item 0 until none is left. The
// caller owns the returned item.
QLayoutItem* MasonryLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

void MasonryLayout::invalidate()
{
    // No request matches -1, as arrange asks for a column width of at least 1.
    m_measuredWidth = -1;
    QLayout::invalidate();
}

const std::vector<int>& MasonryLayout::heights(int columnWidth) const
{
    if (columnWidth == m_measuredWidth)
        return m_heights;
    m_heights.clear();
    m_heights.reserve(m_items.size());
    for (QLayoutItem* item : m_items) {
        // -1 marks an item to leave out, such as a hidden widget, and keeps the heights in step
        // with m_items.
        if (item->isEmpty())
            m_heights.push_back(-1);
        else
            m_heights.push_back(item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height());
    }
    m_measuredWidth = columnWidth;
    return m_heights;
}

std::vector<QRect> MasonryLayout::arrange(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = std::max(1, width - margins.left() - margins.right());
    const int columns = selectorGridColumns(inner);
    const int gap = spacing();
    const int columnWidth = std::max(1, (inner - gap * (columns - 1)) / columns);
    const std::vector<int>& measured = heights(columnWidth);
    std::vector<int> bottoms(columns, margins.top());
    std::vector<QRect> placed;
    placed.reserve(measured.size());
    for (const int height : measured) {
        if (height < 0) {
            placed.emplace_back();
            continue;
        }
        // The leftmost column wins a tie. With two columns of 300, a gap of 4 and heights 100, 60
        // and 50, the first two items start at y 0, the bottoms become 104 and 64, and the third
        // goes to x 304, y 64.
        const int column = int(std::min_element(bottoms.begin(), bottoms.end()) - bottoms.begin());
        placed.emplace_back(margins.left() + column * (columnWidth + gap), bottoms[column], columnWidth, height);
        bottoms[column] += height + gap;
    }
    return placed;
}

int MasonryLayout::heightForWidth(int width) const
{
    // QRect::bottom() is the last row inside the rectangle, hence the 1 added below: y 64 and
    // height 50 give 113 + 1 = 114.
    int bottom = contentsMargins().top();
    for (const QRect& rect : arrange(width))
        if (!rect.isNull())
            bottom = std::max(bottom, rect.bottom() + 1);
    return bottom + contentsMargins().bottom() + m_bottomSpace;
}

QSize MasonryLayout::sizeHint() const { return QSize(300, heightForWidth(300)); }

QSize MasonryLayout::minimumSize() const { return QSize(0, 0); }

void MasonryLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const std::vector<QRect> placed = arrange(rect.width());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (!placed[i].isNull())
            m_items[i]->setGeometry(placed[i].translated(rect.topLeft()));
}

}  // namespace kaliro::routing
