/*
 * Fills a temporary store with sample nodes, then opens editor pages on it one after another and
 * saves a picture of each. writeChainScreenshots drives the rest: shoot puts a page in a window of
 * the wanted width, lets a callback change it and grabs the result. The steps run without
 * returning to an event loop, so settle pumps events by hand where layouts or store reads have to
 * finish first. Every picture gets a new page, since the callbacks leave theirs changed.
 */
#include "app/nodes/editor/views/tools/chain_screenshots.h"

#include "app/base/app_directories.h"
#include "app/base/layout_model.h"
#include "app/base/views/form_dialog.h"
#include "app/base/views/screenshot_tool.h"
#include "app/core_messages/any_packing.h"
#include "app/nodes/editor/views/add_node_page.h"
#include "app/nodes/editor/views/chain_editor.h"
#include "app/nodes/editor/views/chain_hop_tile.h"
#include "app/nodes/editor/views/chain_proxy_page.h"
#include "app/nodes/editor/views/existing_node_menu.h"
#include "app/nodes/editor/views/text_field.h"
#include "app/nodes/editor/views/node_form.h"
#include "app/nodes/editor/views/node_editor.h"
#include "app/nodes/views/group_display_name.h"
#include "app/nodes/views/tools/screenshot_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

using namespace kaliro;
using namespace kaliro::nodes::editor;

namespace {

// Builds one outbound whose port range starts and ends at 443, so it covers that single port. The
// protocol settings are packed into an Any, which lets one function take the message types of
// different protocols.
zuel::OutboundHandlerConfig hop(const char* tag, const char* address, const google::protobuf::Message& settings)
{
    zuel::OutboundHandlerConfig config;
    config.set_tag(tag);
    config.set_address(address);
    auto* ports = config.add_ports();
    ports->set_from(443);
    ports->set_to(443);
    *config.mutable_protocol() = core_messages::packAny(settings);
    return config;
}

zuel::ChainHandlerConfig sampleChain()
{
    zuel::proxy::VmessClientConfig vmess;
    vmess.set_id("a3482e88-686a-4a58-8126-99c9df64b7bf");
    vmess.set_security(zuel::proxy::SecurityType_AUTO);
    zuel::proxy::TrojanClientConfig trojan;
    trojan.set_password("secret");
    zuel::proxy::ShadowsocksClientConfig shadowsocks;
    shadowsocks.set_ciphertype(zuel::proxy::AES_256_GCM);
    zuel::ChainHandlerConfig chain;
    chain.set_tag("Home → Tokyo → exit");
    *chain.add_handlers() = hop("Tokyo 01 premium line with a name far too long for its tile", "jp.example.com", vmess);
    zuel::OutboundHandlerConfig osaka = hop("Osaka", "osaka.example.com", trojan);
    osaka.mutable_transport()->mutable_websocket()->set_path("/ws");
    osaka.mutable_transport()->mutable_tls()->set_servername("osaka.example.com");
    *chain.add_handlers() = osaka;
    *chain.add_handlers() = hop("Exit", "203.0.113.7", shadowsocks);
    return chain;
}

QList<store::OutboundHandler> sampleNodes()
{
    QList<store::OutboundHandler> nodes;
    const zuel::ChainHandlerConfig chain = sampleChain();
    for (const zuel::OutboundHandlerConfig& config : chain.handlers()) {
        store::HandlerConfig handler;
        *handler.mutable_outbound() = config;
        nodes << store::OutboundHandler(handler);
    }
    return nodes;
}

// Fifty nodes in one group: their list scrolls in one column.
// GCC 12 takes the nodes' optional texts copied into the list for uninitialised: a false
// -Wmaybe-uninitialized of its release build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
QList<store::OutboundHandler> manyNodes()
{
    QList<store::OutboundHandler> nodes;
    // A copy, because handlers(0) refers into a temporary chain that is destroyed at the end of
    // this statement.
    const zuel::OutboundHandlerConfig first = sampleChain().handlers(0);
    for (int i = 1; i <= 50; ++i) {
        store::HandlerConfig handler;
        *handler.mutable_outbound() = first;
        handler.mutable_outbound()->set_tag(QStringLiteral("Node %1 of a long list of nodes").arg(i).toStdString());
        nodes << store::OutboundHandler(handler);
    }
    return nodes;
}
#pragma GCC diagnostic pop

// Layouts settle over several rounds of posted events; reads arrive from the store's worker.
void settle(const std::function<bool()>& done = [] { return true; })
{
    // Pumps at least ten rounds of events, then goes on until done() holds or five seconds have
    // passed since the call. With the default done that means exactly ten rounds. Running out of
    // time is not reported, so a caller must cope with a condition that is still false.
    const QDeadlineTimer deadline(5'000);
    for (int round = 0; round < 10 || (!done() && !deadline.hasExpired()); ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Holds a page as the root navigation would: filling the window.
class ShotNavigator final : public PageNavigator {
public:
    explicit ShotNavigator(QWidget* window) : m_window(window) {}
    void pushPage(QWidget* page) override
    {
        page->setParent(m_window);
        page->setGeometry(m_window->rect());
        page->show();
    }
    void removePage(QWidget* page) override { delete page; }

private:
    QWidget* m_window;
};

// Shows `view` as the app does at `width` (a page below 600, a dialog from there),
// lets `prepare` set it up and saves the picture.
bool shoot(QWidget* view, const QString& title, int width, const std::function<void()>& prepare, const QString& path)
{
    QWidget window;
    window.setObjectName(QStringLiteral("appRoot"));
    window.setAttribute(Qt::WA_StyledBackground);
    window.resize(width, 820);
    window.show();
    const LayoutModel layout{width};
    ShotNavigator navigator(&window);
    FormDialogRequest request;
    request.form = view;
    request.title = title;
    request.save = [](QWidget*, const FormCloser&) {};
    (void)showFormDialog({&window, &layout, &navigator}, std::move(request));
    // Once before prepare, which may read positions on the screen as holdDrag does, and once after
    // it, so the grab shows the layout prepare caused.
    settle();
    prepare();
    settle();
    // A dialog found under the window is grabbed alone; without one the form is shown as a page
    // and the whole window is the picture.
    auto* dialog = window.findChild<QDialog*>();
    return savePicture(dialog ? dialog->grab() : window.grab(), path);
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& globalPos)
{
    // A move has no button that caused it, so it carries NoButton here, while the buttons argument
    // below still says that the left one is held down.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, widget->mapFromGlobal(globalPos), globalPos, button, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The first hop taken by its handle and held between the second and the third, once
// its shadow has grown.
void holdDrag(ChainEditor* editor)
{
    // Needs at least three tiles. Both points are taken before the press, while the tiles are
    // still at rest, and between lies 8 pixels above the third tile's top edge.
    const QList<ChainHopTile*> tiles = editor->tiles();
    QWidget* handle = tiles[0]->dragHandle();
    const QPoint start = handle->mapToGlobal(handle->rect().center());
    const QPoint between = tiles[2]->mapToGlobal(QPoint(0, -8));
    sendMouse(handle, QEvent::MouseButtonPress, start);
    // Two moves: 12 pixels straight down, then to the target height at the same x. No release
    // follows, so the drag is still on when shoot grabs the picture.
    sendMouse(handle, QEvent::MouseMove, start + QPoint(0, 12));
    sendMouse(handle, QEvent::MouseMove, QPoint(start.x(), between.y()));
    const QDeadlineTimer lifted(300);
    settle([&] { return lifted.hasExpired(); });
}

// The add button's menu with "Use Existing Node" and a group's nodes open beside it.
bool shootMenus(ChainHopInserter* inserter, const QString& group, const QString& path)
{
    QMenu* menu = inserter->menu();
    // popup() returns at once, whereas exec() would block until the menu closes and hold up the
    // steps below.
    menu->popup(inserter->button()->mapToGlobal(QPoint(0, inserter->button()->height())));
    settle();
    // Relies on the second entry of the menu having a submenu.
    QMenu* groups = menu->actions().at(1)->menu();
    groups->popup(menu->geometry().topRight());
    settle([&] { return !groups->actions().isEmpty(); });
    // Stays null when no entry's text equals group; the picture then holds two menus instead of
    // three, and the result still depends on the saving alone.
    QMenu* nodes = nullptr;
    for (QAction* entry : groups->actions())
        if (entry->text() == group)
            nodes = entry->menu();
    if (nodes) {
        nodes->popup(groups->geometry().topRight());
        // An empty list counts as loaded too, or a group without nodes would wait for the whole
        // five seconds.
        settle([&] {
            const auto* list = nodes->findChild<ExistingNodeList*>();
            return list && (list->showsEmpty() || !list->names().isEmpty());
        });
        nodes->adjustSize();
        settle();
    }
    const QList<QMenu*> shown = nodes ? QList<QMenu*>{menu, groups, nodes} : QList<QMenu*>{menu, groups};
    // Adds up the widths with 8 pixels after each menu and takes the tallest height: menus 200,
    // 180 and 240 pixels wide give 208 + 188 + 248 = 644.
    int width = 0, height = 0;
    for (QMenu* m : shown) {
        width += m->width() + 8;
        height = std::max(height, m->height());
    }
    QPixmap picture(width, height);
    // A new pixmap has undefined contents, which would show in the gaps and under the shorter
    // menus.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    int x = 0;
    for (QMenu* m : shown) {
        painter.drawPixmap(x, 0, m->grab());
        x += m->width() + 8;
    }
    painter.end();
    for (QMenu* m : shown)
        m->hide();
    return savePicture(picture, path);
}

}  // namespace

bool writeChainScreenshots(const QDir& dir, const QString& suffix)
{
    // Locals are destroyed in reverse order, so the database goes before this directory is
    // removed.
    QTemporaryDir storeDir;
    setAppSupportDirectory(storeDir.path());
    store::AppDatabase db(nodes::screenshotStoreHooks(storeDir));
    const store::OutboundHandlerDao dao(db);
    // Each insert is waited for, so both groups are complete when nodeGroups() is read below.
    dao.insertNodesIntoGroup(sampleNodes(), QStringLiteral("Streaming")).waitForFinished();
    dao.insertNodesIntoGroup(manyNodes(), QStringLiteral("Many")).waitForFinished();
    QList<store::NodeListGroup> groups;
    for (const store::OutboundHandlerGroup& group : dao.nodeGroups().result())
        groups << group;
    const HopSource source{dao, groups};
    const zuel::ChainHandlerConfig chain = sampleChain();

    bool ok = true;
    // Each width gives twelve pictures: six of single pages, then a page and a menu picture for
    // each of three groups. One call thus makes 24.
    for (const int width : {480, 1000}) {
        // With suffix "a_b" and width 480 the stem is "a_b_480", and the first file is
        // "add_node_a_b_480.png".
        const QString stem = QStringLiteral("%1_%2").arg(suffix).arg(width);
        auto* node = new AddNodePage(AddNodePage::Tab::node, source);
        // &= evaluates its right side even when ok is already false, where && would skip the
        // remaining pictures.
        ok &= shoot(
            node, QString(), width, [] {}, dir.filePath(QStringLiteral("add_node_%1.png").arg(stem)));
        // Save on a new node: the messages under their fields, the first one in view and
        // focused; with the address and port given, that one is the UUID's, further down.
        auto* refused = new AddNodePage(AddNodePage::Tab::node, source);
        ok &= shoot(
            refused, QString(), width, [refused] { refused->trySave(); }, dir.filePath(QStringLiteral("add_node_errors_%1.png").arg(stem)));
        auto* below = new AddNodePage(AddNodePage::Tab::node, source);
        ok &= shoot(
            below, QString(), width,
            [below] {
                below->nodeEditor()->form()->field(QStringLiteral("Address"))->setText(QStringLiteral("example.com"));
                below->nodeEditor()->form()->field(QStringLiteral("Port"))->setText(QStringLiteral("443"));
                below->trySave();
            },
            dir.filePath(QStringLiteral("add_node_errors_below_%1.png").arg(stem)));
        auto* empty = new AddNodePage(AddNodePage::Tab::chainProxy, source);
        ok &= shoot(
            empty, QString(), width, [] {}, dir.filePath(QStringLiteral("chain_empty_%1.png").arg(stem)));
        auto* stored = new ChainProxyPage(chain, source);
        ok &= shoot(
            stored, ChainProxyPage::title(), width, [stored] { stored->editor()->tiles().at(1)->setExpanded(true); },
            dir.filePath(QStringLiteral("chain_three_hops_%1.png").arg(stem)));
        auto* dragged = new ChainProxyPage(chain, source);
        ok &= shoot(
            dragged, ChainProxyPage::title(), width, [dragged] { holdDrag(dragged->editor()); },
            dir.filePath(QStringLiteral("chain_drag_%1.png").arg(stem)));
        // A few nodes, fifty, and a group without any.
        const std::pair<QString, const char*> groupsShown[] = {{QStringLiteral("Streaming"), "chain_menu"},
                                                               {QStringLiteral("Many"), "chain_menu_many"},
                                                               {nodes::groupDisplayName(QStringLiteral("default")), "chain_menu_empty"}};
        for (const auto& [group, name] : groupsShown) {
            auto* menus = new ChainProxyPage(chain, source);
            // The callback returns nothing, so the menus' result comes out through this flag;
            // shoot has run the callback by the time it returns, so the flag can be read right
            // after.
            bool menusOk = true;
            ok &= shoot(
                menus, ChainProxyPage::title(), width,
                [&, group = group, name = name] {
                    menusOk = shootMenus(menus->editor()->inserter(1), group,
                                         dir.filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(name), stem)));
                },
                dir.filePath(QStringLiteral("%1_page_%2.png").arg(QLatin1String(name), stem)));
            ok &= menusOk;
        }
    }
    return ok;
}
