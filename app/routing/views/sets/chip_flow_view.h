#pragma once

#include "app/routing/control/set_entry_list.h"
#include "app/routing/views/sets/chip_flow_lines.h"

#include <QAbstractItemView>

#include <memory>
#include <utility>

namespace kaliro::routing {

// The entries of an EntryItemModel painted as chips: a wrapping flow, 10 apart, or,
// as `rows`, one item per line with its subtitle and a delete button. No widget per
// entry, so 100,000 entries scroll like ten: the chips' widths come with the items
// (`measure()`), the flow is laid out in one pass when the items or the width change,
// and a frame paints only the lines it shows. A double click on an entry, its menu's
// "Delete", the Delete key or (as rows) its delete button asks for its removal; the
// add chip asks for an add.
class ChipFlowView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ChipFlowView(QWidget* parent = nullptr);
    ~ChipFlowView() override;

    // An EntryItemModel; another model shows nothing.
    void setModel(QAbstractItemModel* model) override;
    void setRows(bool rows);
    bool rows() const { return m_rows; }
    // Also as tall as the content (a list inside a scrolling page).
    void setFitsContent(bool fits);
    QSize sizeHint() const override;
    // Sets the chip width of each item without one, in this view's font; usable on any
    // thread. An item that comes without its width is measured here, on the UI thread.
    MeasureEntryItems measure() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

signals:
    void removeRequested(qint64 id);
    void addRequested();
    // The font changed: items measured before are measured again with `measure()`.
    void measureChanged();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Painter;

    const QList<EntryItem>& items() const;
    void invalidateLayout();
    // Lays the items out if they changed since; const: the queries of a view lay out first.
    void ensureLayout() const;
    int lineHeight() const;
    int contentHeight() const;
    int lineOf(int row) const;
    // The item's rectangle in content coordinates (without the scroll).
    QRect itemRect(int row) const;
    // The item at a content point, or -1.
    int rowAt(QPoint point) const;
    // The first and the one after the last line that meet content rows [top, bottom).
    std::pair<int, int> linesBetween(int top, int bottom) const;
    void askRemoval(const QModelIndex& index);

    EntryItemModel* m_entries = nullptr;
    bool m_rows = false;
    bool m_fitsContent = false;
    mutable bool m_laidOut = false;
    mutable ChipFlowLines m_lines;
    mutable int m_rowCount = 0;
    mutable int m_linesWidth = 0;
    int m_shownHeight = -1;  // the content height the size hint last said
    std::unique_ptr<Painter> m_painter;
};

}  // namespace kaliro::routing
