#pragma once

#include "app/nodes/views/node_flag.h"

#include <QIcon>
#include <QStyledItemDelegate>

namespace kaliro::nodes {

class NodeTableModel;

// Paints every cell of the node table from the model's rows; the table holds no
// widget per row. Flags are kept per code and size; spinners turn by the phase the
// table's one timer advances.
class NodeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NodeRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Degrees, advanced by the table while some spinner is visible.
    void setSpinnerPhase(int degrees) { m_spinnerPhase = degrees; }
    // The check box of the select column inside its cell.
    static QRect checkBoxRect(const QRect& cell);

private:
    void paintSpinner(QPainter* painter, const QRect& cell, int diameter, const QColor& color) const;
    void paintSwitch(QPainter* painter, const QRect& cell, bool on, const QPalette& palette) const;
    void paintIcon(QPainter* painter, const QRect& cell, const QIcon& icon, int size) const;

    mutable NodeFlagCache m_flags;
    QIcon m_usable;
    QIcon m_unusable;
    QIcon m_marker;
    int m_spinnerPhase = 0;
};

}  // namespace kaliro::nodes
