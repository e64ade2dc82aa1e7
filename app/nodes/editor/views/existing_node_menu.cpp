/*
 * Offers stored nodes by group and reports the chosen one's config. Each time the menu is about to
 * show, fill() throws away the old submenus, builds one per group and starts reading its nodes;
 * the list is filled when the read is done. A click travels from the view through
 * ExistingNodeList::picked to the menu, which closes the open menus and then emits its own picked.
 */
#include "app/nodes/editor/views/existing_node_menu.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/group_display_name.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace kaliro::nodes::editor {

// The names of a group's single nodes, the row's text and its tooltip (the whole name
// where the row elides it).
class NodeConfigListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setNodes(QList<zuel::OutboundHandlerConfig> nodes)
    {
        // The swap must lie between the two reset calls, so that the view drops its old indexes
        // and asks for the row count again.
        beginResetModel();
        m_nodes = std::move(nodes);
        endResetModel();
    }
    // The row must be in range, and the reference holds until the next setNodes().
    const zuel::OutboundHandlerConfig& node(int row) const { return m_nodes.at(row); }
    // A flat model reports no rows under a valid parent.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_nodes.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        return QString::fromStdString(m_nodes.at(index.row()).tag());
    }

private:
    QList<zuel::OutboundHandlerConfig> m_nodes;
};

namespace {

// Wide enough for most names, narrow enough to open beside the menu in a 500-wide window.
constexpr int kListWidth = 240;
constexpr int kMostVisibleRows = 12;

}  // namespace

ExistingNodeList::ExistingNodeList(QWidget* parent)
    : QWidget(parent), m_model(new NodeConfigListModel(this)), m_view(new QListView(this)),
      m_empty(new QLabel(tr2(QStringLiteral("No nodes in this group"), QStringLiteral("此分组没有节点")), this))
{
    setObjectName(QStringLiteral("existingNodeList"));
    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setUniformItemSizes(true);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setMouseTracking(true);
    m_view->setFixedWidth(kListWidth);
    // Rows spaced and indented like the entries of the menu the list sits in, only lower,
    // so that a dozen of them fit beside it.
    m_view->setStyleSheet(QStringLiteral("QListView::item { padding: 8px 12px; }"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setProperty("textStyle", QStringLiteral("secondary"));
    m_empty->setContentsMargins(12, 8, 12, 8);
    // Both widgets start hidden, so a group still being read shows neither a list nor the claim
    // that it is empty.
    m_empty->hide();
    m_view->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    column->addWidget(m_empty);
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex& index) { emit picked(m_model->node(index.row())); });
}

void ExistingNodeList::setNodes(QList<zuel::OutboundHandlerConfig> nodes)
{
    // Counted before the move below takes the contents away.
    const int rows = int(nodes.size());
    m_model->setNodes(std::move(nodes));
    m_empty->setVisible(rows == 0);
    m_view->setVisible(rows > 0);
    // An empty model gives -1 as its row hint, so the font's height plus the 8 pixels of padding
    // above and below serves as the minimum. With rows of 33 pixels, 5 nodes make a view 165 high
    // and 30 nodes one of 396, which is 12 rows, with the rest scrolled.
    const int rowHeight = std::max(m_view->sizeHintForRow(0), m_view->fontMetrics().height() + 16);
    m_view->setFixedHeight(rowHeight * std::clamp(rows, 1, kMostVisibleRows) + 2 * m_view->frameWidth());
    adjustSize();
    // The menu holding the list takes its new size when it is open.
    if (QWidget* menu = parentWidget(); menu && menu->isVisible())
        menu->adjustSize();
}

QStringList ExistingNodeList::names() const
{
    QStringList out;
    for (int row = 0; row < m_model->rowCount(); ++row)
        out << m_model->data(m_model->index(row), Qt::DisplayRole).toString();
    return out;
}

// Goes through the view's clicked signal, so it takes the same path as a real click. Of several
// nodes with the same name the first is picked.
bool ExistingNodeList::pick(const QString& name)
{
    const int row = int(names().indexOf(name));
    if (row < 0)
        return false;
    emit m_view->clicked(m_model->index(row));
    return true;
}

// Asks for isHidden() and not isVisible(), so the answer holds even while the menu is closed.
bool ExistingNodeList::showsEmpty() const { return !m_empty->isHidden(); }

ExistingNodeMenu::ExistingNodeMenu(HopSource source, QWidget* parent) : QMenu(parent), m_source(std::move(source))
{
    setTitle(tr2(QStringLiteral("Use Existing Node"), QStringLiteral("使用已有节点")));
    connect(this, &QMenu::aboutToShow, this, &ExistingNodeMenu::fill);
}

void ExistingNodeMenu::fill()
{
    clear();  // deletes the submenus of the last opening, which this menu owns
    for (const store::NodeListGroup& group : m_source.groups) {
        QMenu* submenu = addMenu(groupDisplayName(groupName(group)));
        // The submenu must be the parent: setNodes() resizes its parent widget, and listOf()
        // searches among the submenu's children.
        auto* list = new ExistingNodeList(submenu);
        auto* entry = new QWidgetAction(submenu);
        entry->setDefaultWidget(list);
        submenu->addAction(entry);
        connect(list, &ExistingNodeList::picked, this, [this](const zuel::OutboundHandlerConfig& config) {
            closeAll();
            emit picked(config);
        });
        // The read finishes later, so the submenus can be opened before their lists are filled.
        flow(list, m_source.dao.nodesOfGroup(group))
            .then([list = QPointer(list)](const QList<store::OutboundHandler>& rows) {
                // Opening the menu again deletes these lists, and a read started earlier may still
                // finish after that.
                if (!list)
                    return;
                // Rows without an outbound, such as chains, are left out: five rows with two
                // chains give three entries, and a group of chains alone gives the empty line.
                QList<zuel::OutboundHandlerConfig> singles;
                for (const store::OutboundHandler& node : rows)
                    if (node.config->has_outbound())
                        singles.push_back(node.config->outbound());
                list->setNodes(std::move(singles));
            })
            .onFailure(
                [](const std::exception_ptr& error) { appLogger().error(QStringLiteral("read the nodes of a group"), errorText(error)); });
    }
}

// The label is the group's display name. If two groups share it, the first one's list is returned.
ExistingNodeList* ExistingNodeMenu::listOf(const QString& groupLabel) const
{
    for (QAction* action : actions())
        if (action->menu() && action->text() == groupLabel)
            return action->menu()->findChild<ExistingNodeList*>();
    return nullptr;
}

void ExistingNodeMenu::closeAll()
{
    // A pick in a list is no action of the menus: they are closed as a chosen item would close them.
    for (QWidget* menu = this; qobject_cast<QMenu*>(menu); menu = menu->parentWidget()) {
        // The climb meets just the parents, so an open submenu beside that path has to be hidden
        // through its action.
        for (QAction* action : static_cast<QMenu*>(menu)->actions())
            if (action->menu())
                action->menu()->hide();
        menu->hide();
    }
}

}  // namespace kaliro::nodes::editor
