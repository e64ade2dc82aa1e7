#pragma once

#include "app/nodes/editor/views/chain_hop_inserter.h"

#include "zuel/handler.pb.h"

#include <QMenu>

class QLabel;
class QListView;

namespace kaliro::nodes::editor {

class NodeConfigListModel;

// The nodes of one group as one flat list that scrolls (a group of hundreds stays a
// single column on the screen), or a line saying the group has none. A click picks.
class ExistingNodeList final : public QWidget {
    Q_OBJECT
public:
    explicit ExistingNodeList(QWidget* parent = nullptr);

    void setNodes(QList<zuel::OutboundHandlerConfig> nodes);
    QStringList names() const;
    // As a click on the entry does; false when no entry has that name.
    bool pick(const QString& name);
    QListView* view() const { return m_view; }
    // Shown instead of the list for a group without single nodes.
    bool showsEmpty() const;

signals:
    void picked(const zuel::OutboundHandlerConfig& config);

private:
    NodeConfigListModel* m_model;
    QListView* m_view;
    QLabel* m_empty;
};

// "Use Existing Node": one submenu per group of the node list, each holding its
// ExistingNodeList. Chains are not offered. Every opening reads the groups' nodes
// again, so the lists show the store as it is then.
class ExistingNodeMenu final : public QMenu {
    Q_OBJECT
public:
    ExistingNodeMenu(HopSource source, QWidget* parent = nullptr);

    // The list in a group's submenu of this opening; none before the menu opened.
    ExistingNodeList* listOf(const QString& groupLabel) const;

signals:
    void picked(const zuel::OutboundHandlerConfig& config);

private:
    void fill();
    void closeAll();

    HopSource m_source;
};

}  // namespace kaliro::nodes::editor
