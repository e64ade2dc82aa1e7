#pragma once

#include <QListView>

namespace kaliro::routing {

// The entries of an EntryItemModel painted as chips: a wrapping flow, 10 apart, or,
// as `rows`, one item per line with its subtitle and a delete button. No widget per
// entry, so 100,000 entries scroll like ten. A double click on an entry, its menu's
// "Delete" or (as rows) its delete button asks for its removal; the add chip asks for
// an add.
class ChipFlowView : public QListView {
    Q_OBJECT
public:
    explicit ChipFlowView(QWidget* parent = nullptr);

    void setRows(bool rows);
    bool rows() const { return m_rows; }
    // Also as tall as the content (a list inside a scrolling page).
    void setFitsContent(bool fits);
    QSize sizeHint() const override;

signals:
    void removeRequested(qint64 id);
    void addRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void askRemoval(const QModelIndex& index);
    bool m_rows = false;
    bool m_fitsContent = false;
};

}  // namespace kaliro::routing
