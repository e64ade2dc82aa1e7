#pragma once

#include <QListView>

namespace kaliro::routing {

// The bordered list of a mode's rules. A tap on a row asks to edit it, a tap on its
// delete button to delete it, and a row dragged to another place asks to move it
// there (`to` counted before the move); the list itself changes nothing.
class RouterRuleListView : public QListView {
    Q_OBJECT
public:
    explicit RouterRuleListView(QWidget* parent = nullptr);

signals:
    void editRequested(int row);
    void deleteRequested(int row);
    void moveRequested(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The gap a drop at `y` (viewport coordinates) lands in: 0 before the first row,
    // rowCount after the last.
    int gapAt(int y) const;

    int m_pressedRow = -1;
    QPoint m_pressedAt;
    bool m_dragging = false;
    int m_dropGap = -1;
};

}  // namespace kaliro::routing
