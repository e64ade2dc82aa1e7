#pragma once

#include "app/nodes/views/node_list_actions.h"
#include "app/store/dao/node_list_group.h"

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QScrollArea;

namespace kaliro::nodes {

// The groups of the list, 40 high: on a window at least 600 wide a scrolling row of
// chips, one per group (a selected chip deselected shows all nodes; a right click
// or long press opens the chip's menu); otherwise a drop-down 100 wide with "All"
// first.
class GroupBar : public QWidget {
    Q_OBJECT
public:
    explicit GroupBar(const NodeListActions& actions, QWidget* parent = nullptr);

    void setGroups(const QList<store::NodeListGroup>& groups, const std::optional<store::NodeListGroup>& selected,
                   std::optional<double> windowWidth);
    bool showsChips() const;
    QList<QPushButton*> chips() const { return m_chips; }
    QComboBox* dropDown() const { return m_dropDown; }
    // Delete (not for "default") and Top or Untop for the group.
    QMenu* chipMenu(const store::NodeListGroup& group, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChips();
    void buildDropDown();
    // Scrolls the row so that the selected chip is wholly in view.
    void showSelectedChip();

    const NodeListActions& m_actions;
    QList<store::NodeListGroup> m_groups;
    std::optional<QString> m_selectedName;
    QScrollArea* m_chipArea;
    QHBoxLayout* m_chipRow;
    QList<QPushButton*> m_chips;
    QComboBox* m_dropDown;
    bool m_built = false;
};

}  // namespace kaliro::nodes
