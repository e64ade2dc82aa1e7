#pragma once

#include <QLayout>
#include <QList>

#include <vector>

namespace kaliro::routing {

// Tiles in columns of equal width, each tile as high as its content at that width and
// put under the column that ends highest, so tiles of different heights leave no gaps.
// The columns are selectorGridColumns of the width (one on a page narrower than one
// column); tiles stand `spacing` apart both ways and `bottomSpace` stays free under
// the lowest column. The heights measured for a width are kept until the next
// invalidate, so a layout pass measures every tile once.
class MasonryLayout : public QLayout {
public:
    explicit MasonryLayout(QWidget* parent = nullptr, int spacing = 4, int bottomSpace = 70);
    ~MasonryLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

    // The geometry of every item at this width, in item order, relative to (0, 0).
    std::vector<QRect> arrange(int width) const;

private:
    // The item heights at a column width, measured once.
    const std::vector<int>& heights(int columnWidth) const;

    QList<QLayoutItem*> m_items;
    int m_bottomSpace;
    mutable int m_measuredWidth = -1;
    mutable std::vector<int> m_heights;
};

}  // namespace kaliro::routing
