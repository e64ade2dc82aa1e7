#pragma once

#include "app/base/views/outcome_chips.h"

#include <QIcon>
#include <QStyledItemDelegate>

namespace kaliro::routing {

// Paints a rule row: its badge (a router rule's outcome chip), its stored name and the
// delete button, with a thin line under every row but the last.
class RouterRuleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RouterRuleDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kRowHeight = 44;
    // A stacked row (a compact layout's): the title above, the badge under it.
    static constexpr int kStackedRowHeight = 56;
    void setStacked(bool stacked) { m_stacked = stacked; }
    bool isStacked() const { return m_stacked; }
    // Where the delete button of the row in `rowRect` is.
    static QRect deleteButtonRect(const QRect& rowRect);

    // The widest badge; the title begins after it.
    static constexpr int kBadgeWidth = 160;

protected:
    // Paints the row's leading badge, vertically centred, from the left edge of `area`.
    virtual void paintBadge(QPainter* painter, const QRect& area, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // A chip of the style's colours, its text elided to kBadgeWidth; with a valid
    // `outline`, drawn as a thin border around it.
    static void paintChip(QPainter* painter, const QRect& area, const ChipStyle& style, const QFont& font, const QColor& outline = {});

private:
    QIcon m_deleteIcon;
    bool m_stacked = false;
};

}  // namespace kaliro::routing
