#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

namespace kaliro::routing {

// Paints a rule row: its outcome chip, its stored name and the delete button, with a
// thin line under every row but the last.
class RouterRuleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RouterRuleDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRowHeight = 44;
    // Where the delete button of the row in `rowRect` is.
    static QRect deleteButtonRect(const QRect& rowRect);

private:
    QIcon m_deleteIcon;
};

}  // namespace kaliro::routing
