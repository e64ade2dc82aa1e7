// The node editor driven through its widgets: typing, choosing, saving and what
// reaches the node list.
#include "app/base/views/form_dialog.h"
#include "app/base/views/tests/modal_dialog_answer.h"
#include "app/core_messages/any_packing.h"
#include "app/nodes/editor/views/tests/editor_view_fixture.h"
#include "app/nodes/views/subscription_form.h"
#include "tests/support/test_wait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QWheelEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace kaliro::nodes::editor {
namespace {

using namespace testing;

using NodeEditorView = EditorViewTest;

// "Input Manually" opens on the Subscription tab; its result goes to the
// subscriptions controller with the name as entered, an empty one included.
TEST_F(NodeEditorView, InputManuallyOpensOnTheSubscriptionTabAndAddsWhatItSaves)
{
    EditorHost host;
    addNodesManually(hops(), host.show(), host.post(), host.addSubscription());
    auto* page = host.view<AddNodePage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->currentTab(), AddNodePage::Tab::subscription);
    page->subscriptionForm()->linkField()->setPlainText(QStringLiteral("https://127.0.0.1/sub?token=t"));
    EXPECT_TRUE(host.save());
    // The name was left empty, so the recorded text starts with the separator: "" + " = " + the
    // link.
    EXPECT_EQ(host.subscriptions, QStringList{QStringLiteral(" = https://127.0.0.1/sub?token=t")});
    // A subscription takes its own callback and must not reach the node list as an event.
    EXPECT_TRUE(host.posted.empty());
}

// One save checks the whole form: all four wrong fields get their message, not just the first.
TEST_F(NodeEditorView, WrongFieldsShowTheirMessagesAndNothingIsPosted)
{
    EditorHost host;
    addNodesManually(hops(), host.show(), host.post(), host.addSubscription());
    ASSERT_TRUE(host.widget);
    // The page opens on its Subscription tab; nodeEditor() switches to the Node tab before it
    // returns the editor.
    NodeEditor& editor = host.nodeEditor();
    host.widget->resize(480, 900);
    host.widget->show();
    type(editor, "Name", "dns");
    // Two dashes make neither a single port nor a from-to range.
    type(editor, "Port", "1-2-3");
    EXPECT_FALSE(editor.trySave());
    EXPECT_TRUE(host.posted.empty());
    EXPECT_EQ(errorOf(editor, "Name"), "Name cannot be \"direct\" or \"dns\"");
    EXPECT_EQ(errorOf(editor, "Address"), "Server address cannot be empty");
    EXPECT_EQ(errorOf(editor, "Port"), "Invalid port");
    EXPECT_EQ(errorOf(editor, "protocol.UUID"), "UUID cannot be empty");

    type(editor, "Name", "ok");
    // The save still fails on the other three fields. What counts is that the checks ran again and
    // dropped the message of the one that passes now.
    EXPECT_FALSE(editor.trySave());
    EXPECT_EQ(errorOf(editor, "Name"), "") << "a corrected field loses its message on the next save";
}

// A new node opens on VMess with its security AUTO and every "nothing chosen" entry
// named; Save on the empty form posts nothing and brings the first message into view
// with the focus in its field, and the wheel over a closed drop-down scrolls the form.
TEST_F(NodeEditorView, ANewNodeOpensWithNamedChoicesAndSaveGoesToTheFirstMessage)
{
    EditorHost host;
    addNodesManually(hops(), host.show(), host.post(), host.addSubscription());
    NodeEditor& editor = host.nodeEditor();
    // Low enough that the form does not fit, so bringing the UUID field into view takes real
    // scrolling.
    host.widget->resize(480, 260);
    host.widget->show();
    QCoreApplication::processEvents();
    // Gathers "name=current entry" for the drop-downs of the form. The list is sorted before the
    // comparison so that it does not depend on the order of the widgets.
    QStringList current;
    for (const QComboBox* box : editor.findChildren<QComboBox*>()) {
        current << box->objectName() + QStringLiteral("=") + box->currentText();
        for (int i = 0; i < box->count(); ++i)
            EXPECT_FALSE(box->itemText(i).isEmpty()) << box->objectName().toStdString() << " draws a blank entry";
    }
    current.sort();
    // Names occur twice because the node and its stream both have a "Protocol" and a "Security":
    // VMess and AUTO are the node's, the two None entries the stream's.
    EXPECT_EQ(current, (QStringList{QStringLiteral("Protocol=None"), QStringLiteral("Protocol=VMess"), QStringLiteral("Security=None"),
                                    QStringLiteral("Security=SecurityType_AUTO")}));

    // Address and port come before the UUID in the form and are made valid, which leaves the UUID
    // as the first field with a message.
    type(editor, "Address", "1.2.3.4");
    type(editor, "Port", "443");
    EXPECT_FALSE(editor.trySave());
    EXPECT_TRUE(host.posted.empty());
    QWidget* uuid = editor.form()->field("protocol.UUID")->input();
    EXPECT_EQ(editor.focusWidget(), uuid);
    auto* scroll = editor.findChild<QScrollArea*>();
    // The visible part in the coordinates of the scrolled content: scrolled down by 300, the
    // viewport's corner maps to y = 300. The field's corner is mapped to the same coordinates, so
    // the two can be compared.
    const QRect shown(scroll->widget()->mapFrom(scroll->viewport(), QPoint()), scroll->viewport()->size());
    EXPECT_TRUE(shown.contains(uuid->mapTo(scroll->widget(), QPoint()))) << "scrolled to the message";

    // The object name fits two drop-downs; the transport's is the one still at None.
    QComboBox* transport = nullptr;
    for (QComboBox* box : editor.findChildren<QComboBox*>(QStringLiteral("Protocol")))
        if (box->currentText() == QStringLiteral("None"))
            transport = box;
    ASSERT_TRUE(transport);
    // An angle delta of -120 is one wheel notch down, which a plain QComboBox would take as a step
    // to its next entry.
    QWheelEvent wheel(QPointF(5, 5), transport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(transport, &wheel);
    EXPECT_EQ(transport->currentText(), QStringLiteral("None")) << "the closed drop-down kept its value";
}

// Fills in a node from top to bottom. The order matters: choosing a protocol, a transport or a
// security creates the fields whose keys are typed into next.
TEST_F(NodeEditorView, NewVlessNodeOverWebsocketWithTlsIsPostedForTheList)
{
    EditorHost host;
    addNodesManually(hops(), host.show(), host.post(), host.addSubscription());
    NodeEditor& editor = host.nodeEditor();
    host.widget->show();
    choose(editor, "Protocol", "VLESS");
    type(editor, "Name", "tokyo");
    type(editor, "Address", "jp.example.com");
    // The comma separates port entries, so this text gives the two ranges counted below.
    type(editor, "Port", "443,8443");
    type(editor, "protocol.UUID", "a3482e88-686a-4a58-8126-99c9df64b7bf");
    choose(editor, "Flow", "xtls-rprx-vision");
    // Same name as the first choice, but choose() takes the visible drop-down that offers the
    // item, here the transport's.
    choose(editor, "Protocol", "WebSocket");
    type(editor, "transport.sub.Path", "/ws");
    choose(editor, "Security", "TLS");
    type(editor, "transport.tls.Server Name", "jp.example.com");
    // Split at the comma alone; the slash in "http/1.1" belongs to the entry, which leaves two
    // protocols.
    type(editor, "transport.tls.Next Protocol", "h2,http/1.1");

    ASSERT_TRUE(editor.trySave());
    const auto* added = host.postedOnly<AddNodeEvent>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->node.id, 0);
    const zuel::OutboundHandlerConfig& config = added->node.config->outbound();
    EXPECT_EQ(config.tag(), "tokyo");
    EXPECT_EQ(config.ports_size(), 2);
    const auto vless = core_messages::unpackAny<zuel::proxy::VlessClientConfig>(config.protocol());
    EXPECT_EQ(vless.flow(), "xtls-rprx-vision");
    EXPECT_EQ(config.transport().websocket().path(), "/ws");
    EXPECT_EQ(config.transport().tls().servername(), "jp.example.com");
    EXPECT_EQ(config.transport().tls().nextprotocol_size(), 2);
}

// Saving an edited node has to change the stored config rather than build a new one from the form,
// or settings without an input would be lost.
TEST_F(NodeEditorView, EditReopensTheStoredNodeAndSavesOverItsRow)
{
    zuel::OutboundHandlerConfig stored;
    stored.set_tag("stored");
    stored.set_address("1.2.3.4");
    // Stored through the single port setting, not the list of ranges, and the form must show it in
    // the same Port field.
    stored.set_port(8443);
    zuel::proxy::TrojanClientConfig trojan;
    trojan.set_password("pw");
    // This flag and multimode below have no input in the form, so they can only survive if the
    // stored messages are kept.
    trojan.set_special(true);
    *stored.mutable_protocol() = core_messages::packAny(trojan);
    stored.mutable_transport()->mutable_grpc()->set_servicename("svc");
    stored.mutable_transport()->mutable_grpc()->set_multimode(true);
    store::OutboundHandler row;
    row.id = 5;
    row.selected = true;
    *row.config.edit().mutable_outbound() = stored;

    EditorHost host;
    ASSERT_TRUE(editNode(row, hops(), host.show(), host.post()));
    NodeEditor& editor = host.nodeEditor();
    EXPECT_EQ(editor.form()->field("Port")->text(), "8443");
    EXPECT_EQ(editor.form()->field("protocol.Password")->text(), "pw");
    EXPECT_EQ(editor.form()->field("transport.sub.Service Name")->text(), "svc");
    type(editor, "transport.sub.Service Name", "other");
    ASSERT_TRUE(editor.trySave());
    // An opened row is posted as an update that carries its id and selection, so the list replaces
    // the row instead of adding another.
    const auto* updated = host.postedOnly<UpdateNodeEvent>();
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->node.id, 5);
    EXPECT_TRUE(updated->node.selected);
    const zuel::OutboundHandlerConfig& saved = updated->node.config->outbound();
    EXPECT_EQ(saved.transport().grpc().servicename(), "other");
    EXPECT_TRUE(saved.transport().grpc().multimode()) << "settings the form does not show are kept";
    EXPECT_TRUE(core_messages::unpackAny<zuel::proxy::TrojanClientConfig>(saved.protocol()).special());
}

// The editor in the dialog a wide window shows it in: Enter saves the changed name
// (and only when the form passes). Escape asks before it drops an edit, in the dialog
// and on the page a narrow window shows it as.
TEST_F(NodeEditorView, EnterSavesAndEscapeAsksBeforeDroppingAnEdit)
{
    // Pages go into the window, as the root navigation puts them over the shell.
    class WindowNavigator final : public PageNavigator {
    public:
        explicit WindowNavigator(QWidget* window) : m_window(window) {}
        void pushPage(QWidget* page) override
        {
            // setParent hides a widget, so it has to be shown again. Under the window, findChild
            // reaches the editor in a page just as in a dialog.
            page->setParent(m_window);
            page->show();
        }
        void removePage(QWidget* page) override { delete page; }

    private:
        QWidget* m_window;
    };
    QWidget window;
    WindowNavigator navigator(&window);
    LayoutModel layout;
    // Width decides how the form is shown: 1000 gives a dialog, 500 further down gives a page. The
    // dialog code gets a pointer to this model, so changing the width here takes effect at the
    // next call.
    layout.width = 1000;
    std::vector<NodeListEvent> posted;
    const ShowEditorView show = [&](EditorView view) {
        FormDialogRequest request;
        request.form = view.widget;
        request.title = view.title;
        // Joins the editor's save to the dialog: the form closes with a result only when save
        // returns true, so a failed check leaves it open.
        request.save = [save = std::move(view.save)](QWidget*, const FormCloser& close) {
            if (save())
                close(QVariant(true));
        };
        (void)showFormDialog({&window, &layout, &navigator}, std::move(request));
    };
    const PostNodeEvent post = [&](NodeListEvent event) { posted.push_back(std::move(event)); };
    zuel::OutboundHandlerConfig stored;
    stored.set_tag("old name");
    stored.set_address("1.2.3.4");
    stored.set_port(8443);
    zuel::proxy::TrojanClientConfig trojan;
    trojan.set_password("pw");
    *stored.mutable_protocol() = core_messages::packAny(trojan);
    store::OutboundHandler row;
    row.id = 5;
    *row.config.edit().mutable_outbound() = stored;
    // Looks the editor up on each call, because every editNode builds another one and closing
    // destroys it; a kept pointer would dangle.
    const auto field = [&](const char* key) { return window.findChild<NodeEditor*>()->form()->field(key)->findChild<QLineEdit*>(); };
    // Despite the name this also covers the page, since it merely asks whether an editor exists in
    // the window.
    const auto dialogOpen = [&] { return window.findChild<NodeEditor*>() != nullptr; };

    ASSERT_TRUE(editNode(row, hops(), show, post));
    QTest::keyClick(field("Port"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field("Port"), Qt::Key_Backspace);  // emptied as a user does
    // Return takes the same save path as the button, so the empty port stops it.
    QTest::keyClick(field("Port"), Qt::Key_Return);
    EXPECT_TRUE(posted.empty()) << "a form that does not pass stays open";
    EXPECT_TRUE(dialogOpen());
    type(*window.findChild<NodeEditor*>(), "Port", "8443");
    type(*window.findChild<NodeEditor*>(), "Name", "new name");
    QTest::keyClick(field("Name"), Qt::Key_Return);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::get<UpdateNodeEvent>(posted[0]).node.config->outbound().tag(), "new name");
    // The event is posted during the key press, but the editor may go later, from the event loop,
    // hence the wait.
    ASSERT_TRUE(testenv::waitUntil([&] { return !dialogOpen(); }));

    // Drops the event of the save above, so the check in the loop sees just what Escape causes.
    posted.clear();
    for (const double width : {1000.0, 500.0}) {
        SCOPED_TRACE(width > 600 ? "dialog" : "page");
        layout.width = width;
        ASSERT_TRUE(editNode(row, hops(), show, post));
        type(*window.findChild<NodeEditor*>(), "Name", "typed");
        // Arranged before the key press, because the question comes up while the key is being
        // handled.
        kaliro::testing::answerDiscardQuestion("keepEditingButton");
        QTest::keyClick(field("Name"), Qt::Key_Escape);
        ASSERT_TRUE(dialogOpen()) << "kept editing";
        EXPECT_EQ(field("Name")->text(), QStringLiteral("typed"));
        kaliro::testing::answerDiscardQuestion("discardButton");
        // The same edit is still pending after "keep editing", so Escape must ask a second time.
        QTest::keyClick(field("Name"), Qt::Key_Escape);
        ASSERT_TRUE(testenv::waitUntil([&] { return !dialogOpen(); }));
        EXPECT_TRUE(posted.empty());
        // Untouched, it closes without a question.
        ASSERT_TRUE(editNode(row, hops(), show, post));
        // No answer is arranged this time: the form was not changed and has to close by itself.
        QTest::keyClick(field("Name"), Qt::Key_Escape);
        ASSERT_TRUE(testenv::waitUntil([&] { return !dialogOpen(); }));
    }
}

// Two separate cases: a protocol that brings its own TLS settings, and a stored node of a type
// that the editor cannot load.
TEST_F(NodeEditorView, HysteriaHasNoStreamAndUnloadableNodesDoNotOpen)
{
    EditorHost host;
    addNodesManually(hops(), host.show(), host.post(), host.addSubscription());
    NodeEditor& editor = host.nodeEditor();
    choose(editor, "Protocol", "Hysteria2");
    EXPECT_EQ(editor.findChildren<QComboBox*>("Security").size(), 0);
    // The TLS fields sit under the protocol's key here, not under "transport.tls", and without the
    // Next Protocol input that the stream's TLS part has.
    EXPECT_NE(editor.form()->field("protocol.tls.Server Name"), nullptr);
    EXPECT_EQ(editor.form()->field("protocol.tls.Next Protocol"), nullptr);
    // One below the lower bound of 4. The expected message is Chinese although the other messages
    // in this test file are English.
    type(editor, "protocol.Max Idle Timeout", "3");
    EXPECT_FALSE(editor.trySave());
    EXPECT_EQ(errorOf(editor, "protocol.Max Idle Timeout"), "需在[4, 120]之间");

    store::OutboundHandler unknown;
    // The type URL names a protocol the editor has no form for. editNode then returns false
    // without calling show, so the host's widget stays null.
    unknown.config.edit().mutable_outbound()->mutable_protocol()->set_type_url("type.googleapis.com/zuel.proxy.FreedomConfig");
    EditorHost other;
    EXPECT_FALSE(editNode(unknown, hops(), other.show(), other.post()));
    EXPECT_FALSE(other.widget);
}

// Absent parts are checked through field() returning null: a part that does not apply is removed
// from the form, not merely hidden.
TEST_F(NodeEditorView, SplitHttpModeAndXmuxShowTheirParts)
{
    EditorHost host;
    addNodesManually(hops(), host.show(), host.post(), host.addSubscription());
    NodeEditor& editor = host.nodeEditor();
    host.widget->show();
    choose(editor, "Protocol", "SplitHTTP");
    // The mode has not been touched yet, so these are the parts of the initial one.
    EXPECT_NE(editor.form()->field("transport.sub.download.Port"), nullptr) << "auto shows the download settings";
    choose(editor, "Mode", "packet-up");
    EXPECT_EQ(editor.form()->field("transport.sub.download.Port"), nullptr);
    EXPECT_NE(editor.form()->field("transport.sub.scMaxEachPostBytes.From"), nullptr);
    EXPECT_EQ(editor.findChildren<QAbstractButton*>("noGRPCHeader").size(), 0);

    // The parts were added to a form already on screen and become visible once the queued show has
    // run; the click below needs a visible button.
    QCoreApplication::processEvents();
    auto* xmux = editor.findChild<QPushButton*>("xmuxButton");
    ASSERT_NE(xmux, nullptr);
    ASSERT_TRUE(xmux->isVisible());
    // The label names what a click will do: "show" while the part is absent, "hide" once it is
    // there.
    EXPECT_EQ(xmux->text(), "显示");
    EXPECT_EQ(editor.form()->field("transport.sub.hKeepAlivePeriod"), nullptr);
    QTest::mouseClick(xmux, Qt::LeftButton);
    EXPECT_EQ(xmux->text(), "隐藏");
    // The ends of the range are checked against each other. With 10 and 5 both are wrong, and each
    // message names the other end's value: From must be less than 5, To greater than 10.
    type(editor, "transport.sub.maxConcurrency.From", "10");
    type(editor, "transport.sub.maxConcurrency.To", "5");
    EXPECT_FALSE(editor.trySave());
    EXPECT_EQ(errorOf(editor, "transport.sub.maxConcurrency.From"), "Must be less than 5");
    EXPECT_EQ(errorOf(editor, "transport.sub.maxConcurrency.To"), "Must be greater than 10");
}

}  // namespace
}  // namespace kaliro::nodes::editor
