#pragma once

#include "app/base/single_shot_timer.h"
#include "app/nodes/selectors/views/selector_view_context.h"
#include "app/nodes/views/node_flag.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kaliro::nodes::selectors {

class NodeChainChip;

// A landing chain as a wrapping row of node chips and, last, a small button that
// appends a node. It keeps its own copy of the ids: every add, replacement and delete
// changes the copy, redraws and hands the new list to `changed`. The nodes are read
// again at each drawing (a blank box stands for each while it is read); the node
// menus are the node list's groups, each a submenu of its nodes, read when they open.
class NodeChainList : public QWidget {
    Q_OBJECT
public:
    using HoldTimers = std::function<std::unique_ptr<SingleShotTimer>()>;

    // `holdTimers` make the chips' long-press timers; default: Qt timers.
    NodeChainList(SelectorViewContext context, std::function<void(const QList<qint64>&)> changed,
                  QWidget* parent = nullptr, HoldTimers holdTimers = {});

    const QList<qint64>& ids() const { return m_ids; }
    // Shows another chain (the one the caller now has); nothing is reported.
    void setIds(const QList<qint64>& ids);

    // The chips of the last drawing, empty while its nodes are read.
    QList<NodeChainChip*> chips() const;
    // The menu that was opened last (a node menu or a chip's delete menu), while it exists.
    QMenu* openedMenu() const { return m_openedMenu; }
    QWidget* addButton() const { return m_addButton; }

private:
    void redraw();
    void showChips(const QList<store::OutboundHandler>& nodes);
    void clearItems();
    void keepAddButtonLast();
    QMenu* nodesMenu(std::function<void(qint64 id)> picked);
    void openReplaceMenu(NodeChainChip* chip, qint64 id);
    void openDeleteMenu(NodeChainChip* chip, qint64 id);
    void popUp(QMenu* menu, QWidget* below);
    void edit(const std::function<bool(QList<qint64>&)>& change);

    SelectorViewContext m_context;
    std::function<void(const QList<qint64>&)> m_changed;
    HoldTimers m_holdTimers;
    NodeFlagCache m_flags;
    QList<qint64> m_ids;
    QList<QWidget*> m_items;
    QWidget* m_addButton;
    QPointer<QMenu> m_openedMenu;
    // Counts the drawings, so that a read that a later drawing overtook is dropped.
    quint64 m_drawing = 0;
};

}  // namespace kaliro::nodes::selectors
