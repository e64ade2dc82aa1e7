// The chain editor driven through its widgets: hops picked from groups or filled in
// place, dragged, checked when closed, saved, and the chain that reaches the store.
#include "app/core_messages/any_packing.h"
#include "app/nodes/editor/views/chain_editor.h"
#include "app/nodes/editor/views/chain_hop_tile.h"
#include "app/nodes/editor/views/chain_proxy_page.h"
#include "app/nodes/editor/views/tests/editor_view_fixture.h"
#include "app/nodes/editor/views/existing_node_menu.h"

#include <google/protobuf/util/message_differencer.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace kaliro::nodes::editor {
namespace {

using namespace testing;
using google::protobuf::util::MessageDifferencer;
using testenv::get;

// A complete VMess hop. Hops made here differ only in their tag, so the tests can follow a hop by
// its title. The single port is written as a range that starts and ends at 443.
zuel::OutboundHandlerConfig vmessHop(const char* tag)
{
    zuel::OutboundHandlerConfig config;
    config.set_tag(tag);
    config.set_address("jp.example.com");
    config.add_ports()->set_from(443);
    config.mutable_ports(0)->set_to(443);
    zuel::proxy::VmessClientConfig vmess;
    vmess.set_id("a3482e88-686a-4a58-8126-99c9df64b7bf");
    *config.mutable_protocol() = core_messages::packAny(vmess);
    return config;
}

// Takes the address and port from vmessHop and replaces its packed protocol, so both kinds of hop
// show the same address but different labels: this one reads "Trojan/WS/TLS".
zuel::OutboundHandlerConfig trojanWsTlsHop(const char* tag)
{
    zuel::OutboundHandlerConfig config = vmessHop(tag);
    zuel::proxy::TrojanClientConfig trojan;
    trojan.set_password("pw");
    *config.mutable_protocol() = core_messages::packAny(trojan);
    config.mutable_transport()->mutable_websocket()->set_path("/ws");
    config.mutable_transport()->mutable_tls()->set_servername("osaka.example.com");
    return config;
}

// Filling the outbound member makes the row a single node; chainRow fills the chain member
// instead.
store::OutboundHandler singleRow(const zuel::OutboundHandlerConfig& config)
{
    store::HandlerConfig handler;
    *handler.mutable_outbound() = config;
    return store::OutboundHandler(handler);
}

// An empty list of hops gives a chain without handlers, which the save test relies on.
zuel::ChainHandlerConfig chainOf(const char* tag, const QStringList& hops)
{
    zuel::ChainHandlerConfig chain;
    chain.set_tag(tag);
    // The temporary byte array behind constData() lives until the end of the statement, long
    // enough for vmessHop to read the tag.
    for (const QString& hop : hops)
        *chain.add_handlers() = vmessHop(hop.toUtf8().constData());
    return chain;
}

store::OutboundHandler chainRow(const zuel::ChainHandlerConfig& chain)
{
    store::HandlerConfig handler;
    *handler.mutable_chain() = chain;
    return store::OutboundHandler(handler);
}

// Titles in the order of the tiles, which is how the tests below read the order of the hops.
QStringList titles(const ChainEditor& editor)
{
    QStringList shown;
    for (const ChainHopTile* tile : editor.tiles())
        shown << tile->title();
    return shown;
}

QStringList texts(const QMenu* menu)
{
    QStringList shown;
    for (const QAction* action : menu->actions())
        shown << action->text();
    return shown;
}

// Compares the exact visible text, so callers must pass the label of the language in force. A miss
// fails the test with the texts the menu does have, and gives null.
QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no item " << text.toStdString() << " in " << texts(menu).join(", ").toStdString();
    return nullptr;
}

// The position is a gap between hops, not a hop: 0 is before the first one, and with three hops 3
// is after the last.
void addNewNode(ChainEditor& editor, int position)
{
    actionNamed(editor.inserter(position)->menu(), "Add New Node")->trigger();
}

// Sends the event straight to the given widget, wherever the pointer is. A drag therefore keeps
// reaching the handle it started on, as it would under Qt's mouse grab, even when the position
// lies over another tile.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& globalPos)
{
    const bool release = type == QEvent::MouseButtonRelease;
    // Qt tells the button that caused an event from the buttons held during it. A press has left
    // in both, a move has no causing button but left held, and a release has left as the cause
    // with nothing held any more.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, widget->mapFromGlobal(globalPos), globalPos, button, release ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Three stored nodes in the group "Streaming", a chain among them, and the node list over them.
class ChainEditorView : public EditorViewTest {
protected:
    void SetUp() override
    {
        EditorViewTest::SetUp();
        get(dao().insertNodesIntoGroup({singleRow(vmessHop("tokyo")), chainRow(chainOf("old chain", {"x", "y"})),
                                        singleRow(trojanWsTlsHop("osaka"))},
                                       QStringLiteral("Streaming")));
        // "Streaming" and the default group make two. The groups must be loaded before hops() is
        // called, since until then it hands the editor an empty list.
        loadGroups(2);
    }

    // "Input Manually" on its Chain Proxy tab.
    ChainEditor& openNewChain()
    {
        // hops() copies the group list at this moment, so a test that stores another group has to
        // wait for it in the state before it opens the chain.
        addNodesManually(hops(), host.show(), host.post(), host.addSubscription());
        AddNodePage* page = host.view<AddNodePage>();
        page->showTab(AddNodePage::Tab::chainProxy);
        page->resize(480, 900);
        page->show();
        // The editor belongs to the page, which the host owns, so the reference holds until the
        // host shows another view.
        return *page->chainEditor();
    }

    // Opens "Use Existing Node" of the inserter as the user does; the group's list.
    ExistingNodeList* existingNodes(ChainEditor& editor, int position, const QString& group)
    {
        auto* menu = qobject_cast<ExistingNodeMenu*>(actionNamed(editor.inserter(position)->menu(), "Use Existing Node")->menu());
        // The menu is never popped up. Emitting its signal by hand starts the reads that opening
        // it would start.
        emit menu->aboutToShow();
        // The reads run on the store's worker; a query behind them finishes after them.
        get(dao().nodeGroups());
        // The query above only waits for the worker; the results still have to be delivered to the
        // menu by the event loop.
        testenv::drainEvents();
        ExistingNodeList* list = menu->listOf(group);
        EXPECT_TRUE(list) << group.toStdString();
        return list;
    }
    // The assertion leaves this helper, not the calling test, so a failed pick shows up again in
    // the caller's check of the titles or of the saved chain.
    void pick(ChainEditor& editor, int position, const QString& tag)
    {
        ExistingNodeList* list = existingNodes(editor, position, "Streaming");
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->pick(tag)) << tag.toStdString();
    }

    // A member of this fixture, so it is destroyed, with the widgets it owns, before the members
    // of the base fixture.
    EditorHost host;
};

// Covers what the menu offers and what a pick does. The stored "old chain" sits between tokyo and
// osaka in the group, yet the list goes from one straight to the other.
TEST_F(ChainEditorView, ExistingNodesAreCopiedInScreenOrderAndChainsAreNotOffered)
{
    ChainEditor& editor = openNewChain();
    EXPECT_EQ(existingNodes(editor, 0, "Streaming")->names(), QStringList({"tokyo", "osaka"}));
    EXPECT_FALSE(existingNodes(editor, 0, "Streaming")->showsEmpty());
    EXPECT_EQ(existingNodes(editor, 0, "Default")->names(), QStringList());
    EXPECT_TRUE(existingNodes(editor, 0, "Default")->showsEmpty()) << "an empty group says so";

    // The hops grow as [osaka], then [tokyo, osaka] because gap 0 is in front, then [tokyo, osaka,
    // tokyo]. The new node at gap 3 goes last and is deleted again, so it must leave no trace in
    // the saved chain.
    pick(editor, 0, "osaka");
    pick(editor, 0, "tokyo");
    pick(editor, 2, "tokyo");  // the same node twice
    addNewNode(editor, 3);
    // Lets the new tile be shown and laid out, so that the click lands on its delete button.
    QCoreApplication::processEvents();
    QTest::mouseClick(editor.tiles()[3]->deleteButton(), Qt::LeftButton);
    QCoreApplication::processEvents();  // the tile goes once its button's click is handled
    ASSERT_EQ(titles(editor), QStringList({"tokyo", "osaka", "tokyo"}));
    EXPECT_EQ(editor.tiles()[1]->subtitle(), "Trojan/WS/TLS");
    EXPECT_FALSE(editor.tiles()[0]->isExpanded());

    ASSERT_TRUE(host.save());
    const auto* added = host.postedOnly<AddNodeEvent>();
    ASSERT_NE(added, nullptr);
    // Id 0 stands for a node that is not in the store yet; the row gets its own id when it is
    // stored.
    EXPECT_EQ(added->node.id, 0);
    EXPECT_FALSE(added->node.selected);
    const zuel::ChainHandlerConfig& chain = added->node.config->chain();
    EXPECT_EQ(chain.tag(), "") << "an empty name is kept";
    ASSERT_EQ(chain.handlers_size(), 3);
    // Whole messages are compared, so a setting lost or added while a node is copied into the
    // chain would fail here, even one that no tile shows.
    EXPECT_TRUE(MessageDifferencer::Equals(chain.handlers(0), vmessHop("tokyo")));
    EXPECT_TRUE(MessageDifferencer::Equals(chain.handlers(1), trojanWsTlsHop("osaka")));
    EXPECT_TRUE(MessageDifferencer::Equals(chain.handlers(2), vmessHop("tokyo")));
}

// Fifty nodes are one list of fifty rows, a dozen of them tall and scrolling, not
// columns of menu items running off the screen.
TEST_F(ChainEditorView, AGroupOfFiftyIsOneScrollingList)
{
    QList<store::OutboundHandler> many;
    for (int i = 0; i < 50; ++i)
        many << singleRow(vmessHop(QStringLiteral("n%1").arg(i).toStdString().c_str()));
    get(dao().insertNodesIntoGroup(many, QStringLiteral("Many")));
    // "Many" is the third group. Waiting for it before openNewChain matters because the editor
    // gets the groups as they are at that point.
    ASSERT_TRUE(waitFor([&] { return state().groups.size() == 3; }));
    ChainEditor& editor = openNewChain();
    ExistingNodeList* list = existingNodes(editor, 0, "Many");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->names().size(), 50);
    // findChildren is recursive: the list's descendants are those of the view plus the view itself
    // and the empty line, hence + 2. A widget per node would add fifty more.
    EXPECT_EQ(list->findChildren<QWidget*>().size(), list->view()->findChildren<QWidget*>().size() + 2)
        << "one view and the empty line, no widget per node";
    // The limit is half of the fifty rows, loose enough for frames and margins but broken by a
    // view that grows to fit its content.
    const int row = list->view()->sizeHintForRow(0);
    EXPECT_LT(list->view()->height(), 25 * row) << "a dozen rows tall, the rest scroll";
    // The last row lies outside the visible part, so this also shows that a node can be picked
    // without scrolling to it.
    ASSERT_TRUE(list->pick(QStringLiteral("n49")));
    ASSERT_EQ(titles(editor), QStringList({"n49"}));
}

// Goes one step further than the tests that stop at the posted event: the chain is handed to the
// node list's controller and read back from the store.
TEST_F(ChainEditorView, TheSavedChainIsStoredInDefaultAndLabelledHopByHop)
{
    ChainEditor& editor = openNewChain();
    // nameField() is a composite widget; key presses have to go to the line edit inside it.
    QTest::keyClicks(editor.nameField()->findChild<QLineEdit*>(), "via tokyo");
    pick(editor, 0, "tokyo");
    pick(editor, 1, "osaka");
    ASSERT_TRUE(host.save());
    ASSERT_EQ(host.posted.size(), 1u);
    // Does by hand what the host's post callback would lead to. The event is moved out, so
    // posted[0] must not be read afterwards.
    controller().add(std::move(host.posted[0]));

    // The write is asynchronous, so the row is awaited in the list's state rather than expected at
    // once.
    ASSERT_TRUE(waitFor([&] {
        return std::ranges::any_of(state().nodes, [](const NodeRow& r) { return nodeName(*r) == "via tokyo"; });
    }));
    const NodeRow stored = row("via tokyo");
    EXPECT_GT(stored->id, 0);
    // Both texts join the hops with an arrow in chain order. The two addresses are equal because
    // trojanWsTlsHop starts from vmessHop.
    EXPECT_EQ(protocolLabel(*stored), "VMess→Trojan/WS/TLS");
    EXPECT_EQ(nodeAddressText(*stored), "jp.example.com:443→jp.example.com:443");
    const auto defaultGroup =
        std::ranges::find_if(state().groups, [](const store::NodeListGroup& g) { return groupName(g) == "default"; });
    ASSERT_NE(defaultGroup, state().groups.end());
    const QList<store::OutboundHandler> inDefault = get(dao().nodesOfGroup(*defaultGroup));
    // The fixture put its own nodes into "Streaming", so this group holds just the new chain. One
    // row also shows that the hops were not stored as nodes of their own.
    ASSERT_EQ(inDefault.size(), 1);
    EXPECT_EQ(inDefault[0].id, stored->id);
    EXPECT_EQ(inDefault[0].config->chain().handlers_size(), 2);
}

// Checks the drag through real mouse events first, then the index arithmetic of ChainFields::move
// on its own.
TEST_F(ChainEditorView, DraggingAHopMovesItToTheDropPosition)
{
    ASSERT_TRUE(editNode(chainRow(chainOf("c", {"1", "2", "3"})), hops(), host.show(), host.post()));
    ChainProxyPage* page = host.view<ChainProxyPage>();
    page->resize(480, 900);
    page->show();
    // The tiles need their final geometry before positions are read from them below.
    QCoreApplication::processEvents();
    ChainEditor& editor = *page->editor();
    // These pointers are used again after the drop, so the test also requires that a move keeps
    // the tile widgets instead of building new ones.
    const QList<ChainHopTile*> tiles = editor.tiles();
    QWidget* handle = tiles[0]->dragHandle();
    const QPoint start = handle->mapToGlobal(handle->rect().center());
    // Four pixels below the last tile means the gap after it, position 3 of three hops.
    const QPoint end = tiles[2]->mapToGlobal(QPoint(tiles[2]->width() / 2, tiles[2]->height() + 4));

    sendMouse(handle, QEvent::MouseButtonPress, start);
    // Twenty pixels are enough to turn the press into a drag, which the fade checked next
    // confirms; a press alone would not show that.
    sendMouse(handle, QEvent::MouseMove, start + QPoint(0, 20));
    EXPECT_NE(tiles[0]->graphicsEffect(), nullptr) << "the dragged tile is faded where it was";
    sendMouse(handle, QEvent::MouseMove, end);
    sendMouse(handle, QEvent::MouseButtonRelease, end);
    EXPECT_EQ(titles(editor), QStringList({"2", "3", "1"}));
    EXPECT_EQ(tiles[0]->graphicsEffect(), nullptr);

    // Dropping counts positions in the list before the move.
    const struct {
        // from is the index of a hop, 0 to 2, while to is a gap, 0 to 3.
        int from, to;
        QStringList order;
    } moves[] = {
        {0, 3, {"2", "3", "1"}}, {2, 0, {"3", "1", "2"}}, {1, 3, {"1", "3", "2"}}, {0, 1, {"1", "2", "3"}}, {0, 0, {"1", "2", "3"}},
    };
    // Taking a hop out shifts the later ones down, so a target behind it loses one. From 0 to 3
    // removes "1" and inserts it at index 2, giving 2, 3, 1. From 0 to 1 inserts it at index 0
    // again and changes nothing, just like 0 to 0. From 2 to 0 needs no shift.
    for (const auto& move : moves) {
        ChainFields fields;
        for (const char* tag : {"1", "2", "3"})
            fields.insert(fields.size(), vmessHop(tag));
        fields.move(move.from, move.to);
        QStringList order;
        for (int i = 0; i < fields.size(); ++i)
            order << fields.hop(i).title();
        EXPECT_EQ(order, move.order) << move.from << " to " << move.to;
    }
}

TEST_F(ChainEditorView, SaveRefusesFewerThanTwoHopsAndHopsWithoutAConfig)
{
    // The third case has two hops, one of them empty, so it passes the count and fails on the
    // missing config. The first two have no empty hop and fail on the count.
    const struct {
        const char* name;
        QStringList stored;
        bool addNew;
        Language language;
        QString message;
    } cases[] = {
        {"no hops", {}, false, Language::english, "At least two nodes are required"},
        {"one hop", {"1"}, false, Language::chinese, "至少需要两个节点"},
        {"a new hop never filled in", {"1"}, true, Language::english, "Exception: config is null"},
        {"a new hop before two", {"1", "2"}, true, Language::english, "Exception: config is null"},
    };
    for (const auto& c : cases) {
        setCurrentLocalizations(AppLocalizations{c.language});
        // A new host for each case, so that posted starts out empty and the message bar belongs to
        // this case's editor.
        EditorHost edit;
        ASSERT_TRUE(editNode(chainRow(chainOf("c", c.stored)), hops(), edit.show(), edit.post()));
        ChainEditor& editor = *edit.view<ChainProxyPage>()->editor();
        if (c.addNew)
            addNewNode(editor, 0);
        EXPECT_FALSE(edit.save()) << c.name;
        EXPECT_TRUE(edit.posted.empty()) << c.name;
        EXPECT_EQ(editor.messageBarText(), c.message) << c.name;
        if (c.addNew) {
            // buildConfig throws for an empty hop; through the host's save the same condition
            // comes out as false and a message in the bar instead of an exception.
            EXPECT_THROW(editor.buildConfig(), ChainConfigError) << c.name;
        }
    }
    // Clears the global language, which the last case left on English.
    setCurrentLocalizations(std::nullopt);
}

// Follows a hop filled in inside its tile: open with wrong input, refused on closing and on
// saving, then corrected, closed and saved.
TEST_F(ChainEditorView, ClosingANewHopRunsItsChecksAndKeepsWhatWasTyped)
{
    ChainEditor& editor = openNewChain();
    addNewNode(editor, 0);
    // The second hop is valid, so once the new one passes its checks the chain has the two hops
    // that saving requires.
    pick(editor, 1, "osaka");
    QCoreApplication::processEvents();
    ChainHopTile* tile = editor.tiles()[0];
    EXPECT_EQ(tile->title(), "");
    EXPECT_EQ(tile->subtitle(), "");

    QTest::mouseClick(tile->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(tile->isExpanded());
    type(*tile->form(), "Name", "filled in place");
    type(*tile->form(), "Address", "hop.example.com");
    type(*tile->form(), "Port", "8443");
    EXPECT_EQ(tile->title(), "filled in place") << "the title follows the Name field";

    // Closing commits the form to the hop, so it is refused while a check fails, and the tile
    // stays open with the typed text.
    EXPECT_FALSE(tile->setExpanded(false)) << "no UUID yet";
    EXPECT_TRUE(tile->isExpanded());
    EXPECT_EQ(errorOf(*tile->form(), "protocol.UUID"), "UUID cannot be empty");

    // Saved while open, the hop's checks run and their messages show.
    EXPECT_FALSE(host.save());
    // The failed checks left the hop without a config, so the chain reports that, while the
    // precise reason stands at the field.
    EXPECT_EQ(editor.messageBarText(), "Exception: config is null");
    EXPECT_EQ(errorOf(*tile->form(), "protocol.UUID"), "UUID cannot be empty");

    type(*tile->form(), "protocol.UUID", "00000000-0000-0000-0000-000000000000");
    ASSERT_TRUE(tile->setExpanded(false));
    // The form is gone once the tile is closed, so the title and subtitle that follow come from
    // the committed hop and no longer from the input.
    EXPECT_EQ(tile->form(), nullptr);
    EXPECT_EQ(tile->title(), "filled in place");
    EXPECT_EQ(tile->subtitle(), "VMess");

    ASSERT_TRUE(host.save());
    const auto* added = host.postedOnly<AddNodeEvent>();
    ASSERT_NE(added, nullptr);
    const zuel::ChainHandlerConfig& chain = added->node.config->chain();
    ASSERT_EQ(chain.handlers_size(), 2);
    const zuel::OutboundHandlerConfig& hop = chain.handlers(0);
    EXPECT_EQ(hop.tag(), "filled in place");
    EXPECT_EQ(hop.address(), "hop.example.com");
    ASSERT_EQ(hop.ports_size(), 1);
    EXPECT_EQ(hop.ports(0).from(), 8443u);
    EXPECT_EQ(core_messages::unpackAny<zuel::proxy::VmessClientConfig>(hop.protocol()).id(),
              "00000000-0000-0000-0000-000000000000");
}

// Saving without an edit must return the same chain, yet it still counts as an edit for the rest
// of the row.
TEST_F(ChainEditorView, AStoredChainSavedUntouchedComesBackEqualOverItsRow)
{
    zuel::ChainHandlerConfig stored = chainOf("via two", {"first", "second"});
    *stored.mutable_handlers(1) = trojanWsTlsHop("second");
    store::OutboundHandler row = chainRow(stored);
    // Values other than the defaults, so that a kept field can be told from a reset one: id and
    // selected survive the save, the others come back cleared.
    row.id = 7;
    row.selected = true;
    row.subId = 3;
    row.ok = 1;
    row.ping = 120;
    row.countryCode = QStringLiteral("jp");

    ASSERT_TRUE(editNode(row, hops(), host.show(), host.post()));
    EXPECT_EQ(host.title, "Chain Proxy");
    ChainEditor& editor = *host.view<ChainProxyPage>()->editor();
    EXPECT_EQ(editor.nameField()->text(), "via two");
    EXPECT_EQ(titles(editor), QStringList({"first", "second"}));
    for (const ChainHopTile* tile : editor.tiles())
        EXPECT_FALSE(tile->isExpanded());

    ASSERT_TRUE(host.save());
    const auto* updated = host.postedOnly<UpdateNodeEvent>();
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->node.id, 7);
    EXPECT_TRUE(updated->node.selected);
    EXPECT_FALSE(updated->node.subId) << "an edited chain leaves its subscription";
    EXPECT_EQ(updated->node.ok, 0);
    EXPECT_EQ(updated->node.ping, 0);
    EXPECT_EQ(updated->node.countryCode, "");
    EXPECT_TRUE(MessageDifferencer::Equals(updated->node.config->chain(), stored));
}

}  // namespace
}  // namespace kaliro::nodes::editor
