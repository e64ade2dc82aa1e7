#pragma once

#include "app/base/single_shot_timer.h"
#include "app/store/rows.h"

#include <QPixmap>
#include <QPushButton>

#include <memory>
#include <optional>

class QLabel;

namespace kaliro::nodes::selectors {

// One node of a landing chain, 32 high: the node's area flag, its name and an arrow
// that shows whether its menu is open; for a node that no longer exists an error icon
// and "Deleted Node". A tap asks for the menu that replaces the node; a right click
// or a long press (`holdTimer`) asks for the menu that deletes it.
class NodeChainChip : public QPushButton {
    Q_OBJECT
public:
    // `node` none: the node was deleted. `flag`: the node's flag, drawn 20 wide.
    NodeChainChip(const std::optional<store::OutboundHandler>& node, const QPixmap& flag,
                  std::unique_ptr<SingleShotTimer> holdTimer, QWidget* parent = nullptr);

    // The arrow points up while the chip's menu is open.
    void setMenuOpen(bool open);
    QString nodeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void replaceRequested();
    void deleteRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* m_name;
    QLabel* m_arrow;
    std::unique_ptr<SingleShotTimer> m_holdTimer;
    // The press became a long press: its release is not a tap.
    bool m_held = false;
};

}  // namespace kaliro::nodes::selectors
