/*
 * Shows a list of node ids as chips and lets menus change it. Each drawing first puts up blank
 * boxes, reads the nodes asynchronously, then swaps the boxes for chips, provided no later drawing
 * has begun meanwhile. A chip's signal or the add button opens a menu, whose choice goes through
 * edit(): it changes m_ids, redraws and reports the new list. setIds() takes the same drawing path
 * but reports nothing, so a caller can push its state in without hearing it back. m_items holds
 * the boxes or chips now in the layout, without the add button.
 */
#include "app/nodes/selectors/views/node_chain_list.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/views/flow_layout.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/selectors/land_chain.h"
#include "app/nodes/selectors/views/node_chain_chip.h"
#include "app/nodes/views/group_nodes_menu.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QToolButton>

namespace kaliro::nodes::selectors {
namespace {

constexpr int kItemHeight = 32;
constexpr QSize kFlagBox(20, 20);

}  // namespace

// An empty `holdTimers` is replaced by a factory for Qt timers, so showChips can call m_holdTimers
// without a check; every chip gets a timer of its own from it.
NodeChainList::NodeChainList(SelectorViewContext context, std::function<void(const QList<qint64>&)> changed,
                             QWidget* parent, HoldTimers holdTimers)
    : QWidget(parent),
      m_context(std::move(context)),
      m_changed(std::move(changed)),
      m_holdTimers(holdTimers ? std::move(holdTimers) : HoldTimers([] { return std::make_unique<QtSingleShotTimer>(); })),
      m_flags(palette().color(QPalette::Dark))
{
    setObjectName(QStringLiteral("nodeChainList"));
    new FlowLayout(this, 5, 5);

    // The add button stands in a box as high as the chips, so that a line lines up.
    m_addButton = new QWidget(this);
    m_addButton->setFixedHeight(kItemHeight);
    auto* box = new QHBoxLayout(m_addButton);
    box->setContentsMargins(0, 0, 0, 0);
    auto* add = new QToolButton(m_addButton);
    add->setObjectName(QStringLiteral("addLandHandler"));
    add->setProperty("variant", QStringLiteral("tonalIcon"));
    add->setIcon(themedIcon(QStringLiteral("add"), palette().color(QPalette::WindowText), 18));
    add->setIconSize(QSize(18, 18));
    add->setCursor(Qt::PointingHandCursor);
    add->setToolTip(tr2(QStringLiteral("Add"), QStringLiteral("添加")));
    box->addWidget(add);
    // The menu is built anew at each click, because popUp deletes it once it hides. Appending
    // always changes the chain, hence the plain true.
    connect(add, &QToolButton::clicked, this, [this, add] {
        popUp(nodesMenu([this](qint64 id) {
                  edit([id](QList<qint64>& chain) {
                      chain.push_back(id);
                      return true;
                  });
              }),
              add);
    });
    layout()->addWidget(m_addButton);
}

void NodeChainList::setIds(const QList<qint64>& ids)
{
    m_ids = ids;
    redraw();
}

// Blank boxes are plain widgets, so the cast gives null for them and they are left out.
QList<NodeChainChip*> NodeChainList::chips() const
{
    QList<NodeChainChip*> chips;
    for (QWidget* item : m_items)
        if (auto* chip = qobject_cast<NodeChainChip*>(item))
            chips.push_back(chip);
    return chips;
}

void NodeChainList::redraw()
{
    // The number is raised before the early return for an empty chain, so that clearing the list
    // also drops a read still under way. For example, a drawing of two ids takes number 1 and
    // setIds({}) takes number 2; when the first read ends, 1 is not 2 and its rows are ignored.
    const quint64 drawing = ++m_drawing;
    clearItems();
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        // One box for each id holds the chain's place during the read. If the read fails, the
        // error is logged and the boxes stay until the next drawing.
        auto* blank = new QWidget(this);
        blank->setFixedSize(100, kItemHeight);
        m_items.push_back(blank);
    }
    for (QWidget* item : m_items)
        layout()->addWidget(item);
    keepAddButtonLast();
    if (m_ids.isEmpty())
        return;
    flow(this, m_context.nodes.nodesByIds(m_ids))
        .then([this, drawing](const QList<store::OutboundHandler>& rows) {
            if (drawing == m_drawing)
                showChips(rows);
        })
        .onFailure([](const std::exception_ptr& error) { appLogger().error(QStringLiteral("read landing nodes"), errorText(error)); });
}

void NodeChainList::showChips(const QList<store::OutboundHandler>& nodes)
{
    // The chips follow m_ids and not the order of the rows, so the rows are looked up by id. With
    // ids 7, 3, 7 and rows for 3 and 7, three chips appear in chain order; an id without a row
    // gets a chip for a deleted node.
    QHash<qint64, store::OutboundHandler> byId;
    for (const store::OutboundHandler& node : nodes)
        byId.insert(node.id, node);
    clearItems();
    for (const qint64 id : m_ids) {
        const auto found = byId.constFind(id);
        const std::optional<store::OutboundHandler> node = found == byId.constEnd() ? std::nullopt : std::optional(*found);
        const QPixmap flag = node ? m_flags.flag(node->countryCode, kFlagBox, devicePixelRatioF()) : QPixmap();
        auto* chip = new NodeChainChip(node, flag, m_holdTimers(), this);
        connect(chip, &NodeChainChip::replaceRequested, this, [this, chip, id] { openReplaceMenu(chip, id); });
        connect(chip, &NodeChainChip::deleteRequested, this, [this, chip, id] { openDeleteMenu(chip, id); });
        m_items.push_back(chip);
        layout()->addWidget(chip);
    }
    keepAddButtonLast();
}

void NodeChainList::keepAddButtonLast()
{
    // takeAt hands over the layout's item, which the caller must delete; the button itself is
    // untouched and goes back in behind the items just added.
    delete layout()->takeAt(layout()->indexOf(m_addButton));
    layout()->addWidget(m_addButton);
}

void NodeChainList::clearItems()
{
    // The widgets are hidden at once because deleteLater leaves them alive until control is back
    // in the event loop, and they would otherwise stay visible beside the new items.
    for (QWidget* item : m_items) {
        layout()->removeWidget(item);
        item->hide();
        // A chip may be the sender of the action that redraws.
        item->deleteLater();
    }
    m_items.clear();
}

// The menu hands over a whole node, but the chain keeps ids, so `picked` is narrowed to the id.
// The list is the menu's parent until popUp's clean-up deletes it.
QMenu* NodeChainList::nodesMenu(std::function<void(qint64 id)> picked)
{
    return new GroupNodesMenu(m_context.nodes,
                              {.groups = m_context.groups,
                               .picked = [picked = std::move(picked)](const store::OutboundHandler& node) { picked(node.id); }},
                              this);
}

void NodeChainList::openReplaceMenu(NodeChainChip* chip, qint64 id)
{
    QMenu* menu = nodesMenu([this, id](qint64 replacement) {
        edit([id, replacement](QList<qint64>& chain) { return replaceFirst(chain, id, replacement); });
    });
    // The chosen action can redraw the list and so delete the chip, while the menu may still have
    // to report that it hides. The guarded pointer turns null in that case and the arrow is left
    // alone.
    const QPointer<NodeChainChip> guard(chip);
    connect(menu, &QMenu::aboutToShow, chip, [chip] { chip->setMenuOpen(true); });
    connect(menu, &QMenu::aboutToHide, this, [guard] {
        if (guard)
            guard->setMenuOpen(false);
    });
    popUp(menu, chip);
}

void NodeChainList::openDeleteMenu(NodeChainChip* chip, qint64 id)
{
    auto* menu = new QMenu(this);
    connect(menu->addAction(tr2(QStringLiteral("Delete"), QStringLiteral("删除"))), &QAction::triggered, this, [this, id] {
        edit([id](QList<qint64>& chain) { return removeFirst(chain, id); });
    });
    popUp(menu, chip);
}

void NodeChainList::popUp(QMenu* menu, QWidget* below)
{
    // A menu lives while it is open: the action it runs redraws the chips.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // The guarded pointer clears itself when the menu is deleted, so openedMenu() never returns a
    // dangling menu.
    m_openedMenu = menu;
    menu->popup(below->mapToGlobal(QPoint(0, below->height())));
}

// The one way by which the menus change the chain. `change` works on m_ids in place and returns
// false when it altered nothing, which skips both the redraw and the report. m_ids is already new
// when m_changed runs, so a listener that compares ids() with the chain it stored finds them equal
// and need not call setIds() again.
void NodeChainList::edit(const std::function<bool(QList<qint64>&)>& change)
{
    if (!change(m_ids))
        return;
    redraw();
    if (m_changed)
        m_changed(m_ids);
}

}  // namespace kaliro::nodes::selectors
