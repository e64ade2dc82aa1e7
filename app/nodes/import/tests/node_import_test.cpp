/*
 * Runs whole imports through a store and a node list, with the outside world replaced by lambdas
 * that the fixture's services() builds. A test fills the canned reply and the queue of dialog
 * answers, runs one import to its end, then compares what was recorded: titles asked, texts
 * decoded, subscriptions added, snackbars shown and lines logged. Two tests put a client talking
 * to a development core in place of the canned reply, so that errors arrive as they do from a
 * call. The clipboard tests enter one step earlier, with a QMimeData.
 */
#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/nodes/import/node_import.h"
#include "app/nodes/import/tests/qr_images.h"
#include "app/nodes/node_list/node_labels.h"
#include "app/nodes/node_list/tests/node_list_fixture.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include <QMimeData>

#include <deque>

namespace kaliro::nodes::testing {
namespace {

using devcore::testing::DevCoreHandle;

// The UUID, password and token in these links are the parts that must not reach a log.
const QString kVless = QStringLiteral("vless://0b7e2d9c-1111-4222-8333-444455556666@127.0.0.1:443?security=tls#Tokyo");
const QString kTrojan = QStringLiteral("trojan://trojan-secret@127.0.0.2:443#Osaka");
const QString kSubscription = QStringLiteral("https://127.0.0.1:8443/api/sub?token=sub-secret");

zuel::OutboundHandlerConfig handler(const char* tag, const char* address)
{
    zuel::OutboundHandlerConfig config;
    config.set_tag(tag);
    config.set_address(address);
    config.set_port(443);
    return config;
}

// The import with a real store and node list; the dialogs answer from a queue, the
// subscriptions controller and the failed-nodes dialog record what they are given.
class NodeImportTest : public NodeListTest {
protected:
    void SetUp() override
    {
        NodeListTest::SetUp();
        setCurrentLocalizations(AppLocalizations{Language::english});
        previousFilter = appLogger().filter();
        // Import failures are logged at debug level, so the filter is opened fully for the sink to
        // receive them.
        appLogger().setFilter(LogLevel::all);
        // setSink hands back the sink it replaces, kept for TearDown. Each entry is recorded as
        // "message: error", so a test can search both at once.
        previousSink = appLogger().setSink([this](const LogEntry& e) { logged << e.message + QStringLiteral(": ") + e.error; });
    }
    void TearDown() override
    {
        // The recording sink captures this fixture and must be gone before the fixture is.
        appLogger().setSink(previousSink);
        appLogger().setFilter(previousFilter);
        setCurrentLocalizations(std::nullopt);
        NodeListTest::TearDown();
    }

    // Built anew for each import. `decode` is looked at here, so a test has to set it before it
    // calls import(); the canned reply is read later, when the decode call is made.
    ImportServices services()
    {
        return ImportServices{
            .dao = dao(),
            .decode = decode ? decode : [this](const QString& text) {
                decoded << text;
                return QtFuture::makeReadyFuture(reply);
            },
            .askText = [this](const QString& title) -> std::optional<QString> {
                asked << title;
                // With no answer queued the dialog counts as cancelled, so a test that forgets one
                // sees the default name or group.
                if (answers.empty())
                    return std::nullopt;
                std::optional<QString> answer = answers.front();
                answers.pop_front();
                return answer;
            },
            .postNodeEvent = [this](NodeListEvent event) { controller().add(std::move(event)); },
            .addSubscription = [this](const QString& name, const QString& link) { subscriptions << name + QStringLiteral(" = ") + link; },
            .showFailedNodes = [this](const QStringList& lines) { failedShown << lines; },
        };
    }
    // Waits for the returned future, so the dialogs have been asked and the messages shown when it
    // returns.
    void import(const QString& text) { get(importNodesFromText(text, services())); }
    void storeSubscription(const QString& name)
    {
        store::SubscriptionsCompanion c;
        c.name = name;
        c.link = QStringLiteral("https://127.0.0.9/") + name;
        c.lastUpdate = 0;
        c.lastSuccessUpdate = 0;
        get(dao().insertSubscription(c));
    }
    QStringList namesIn(const QString& group)
    {
        QStringList out;
        for (const store::OutboundHandler& n : get(dao().nodesInNodeGroup(group)))
            out << nodeName(n);
        return out;
    }

    // Left empty, services() answers with `reply` instead.
    std::function<QFuture<zuel::api::DecodeResponse>(const QString&)> decode;
    // Not cleared between imports: what a test adds stays for its next import.
    zuel::api::DecodeResponse reply;
    QStringList decoded;
    // Taken from the front, one for each dialog; nullopt stands for a cancelled one.
    std::deque<std::optional<QString>> answers;
    QStringList asked;
    QStringList subscriptions;
    QList<QStringList> failedShown;
    QStringList logged;
    LogLevel previousFilter{};
    AppLogger::Sink previousSink;
};

TEST_F(NodeImportTest, OneLinkIsASubscriptionNamedByTheRemark)
{
    loaded();
    answers = {QStringLiteral("Work")};
    import(QStringLiteral("  ") + kSubscription + QStringLiteral("\n"));
    // Exactly one question: a link that becomes a subscription is not asked about a group.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Add a remark?")});
    EXPECT_EQ(subscriptions, QStringList{QStringLiteral("Work = ") + kSubscription});
    EXPECT_TRUE(decoded.isEmpty()) << "a subscription link is not decoded here";
    EXPECT_TRUE(notifier.bars().empty()) << "the subscriptions controller reports the rest";
}

// Sub 1 and Sub 3 exist: the first free number is taken, not the one after the last.
TEST_F(NodeImportTest, ACancelledRemarkTakesTheFirstFreeSubName)
{
    loaded();
    storeSubscription(QStringLiteral("Sub 1"));
    storeSubscription(QStringLiteral("Sub 3"));
    // Both ways of giving no remark: the dialog cancelled, and confirmed with nothing in it.
    for (const std::optional<QString>& cancelled : {std::optional<QString>(), std::optional<QString>(QString())}) {
        answers = {cancelled};
        import(kSubscription);
    }
    // Sub 2 comes up twice because the recording lambda stores no subscription, so the name is
    // still free the second time.
    EXPECT_EQ(subscriptions, (QStringList{QStringLiteral("Sub 2 = ") + kSubscription, QStringLiteral("Sub 2 = ") + kSubscription}));
}

// Text beginning with http that is not one link with a host is refused, not decoded.
TEST_F(NodeImportTest, HttpTextThatIsNotOneLinkIsRefused)
{
    loaded();
    // In order: two links, a space inside the link, no host, and another scheme that merely begins
    // with the same four letters.
    const QString texts[] = {
        kSubscription + QStringLiteral("\nhttps://127.0.0.2/sub"),
        QStringLiteral("https://127.0.0.1/a b"),
        QStringLiteral("http:///no-host"),
        QStringLiteral("httpx://127.0.0.1"),
    };
    for (const QString& text : texts)
        import(text);
    EXPECT_TRUE(subscriptions.isEmpty());
    EXPECT_TRUE(decoded.isEmpty());
    EXPECT_TRUE(asked.isEmpty());
    // One message for each text and no more; with the empty lists above, this shows that each was
    // refused before a dialog or the core was reached.
    ASSERT_EQ(notifier.bars().size(), std::size(texts));
    EXPECT_EQ(notifier.bars().front().text,
              QStringLiteral("Failed to get nodes, your pasteboard does not contain a subscription url that Kaliro can parse"));
    EXPECT_EQ(notifier.bars().front().duration, 10s);
}

TEST_F(NodeImportTest, DecodedNodesGoToTheNamedGroupWithTheResultAndItsFailedLines)
{
    loaded();
    *reply.add_handlers() = handler("Tokyo", "127.0.0.1");
    *reply.add_handlers() = handler("Osaka", "127.0.0.2");
    reply.add_failednodes("vmess://broken");
    answers = {QStringLiteral("Imported")};
    import(kVless + QStringLiteral("\n") + kTrojan + QStringLiteral("\nvmess://broken\n"));

    // The whole text goes to the core in one call, with only its outer blanks trimmed; the line
    // breaks between links stay.
    EXPECT_EQ(decoded, QStringList{kVless + QStringLiteral("\n") + kTrojan + QStringLiteral("\nvmess://broken")});
    EXPECT_EQ(asked, QStringList{QStringLiteral("Add to Group")});
    // The import is over once the event is posted and the rows are stored after that, so the test
    // polls. The order has to match the reply.
    EXPECT_TRUE(waitFor([&] { return namesIn(QStringLiteral("Imported")) == QStringList({"Tokyo", "Osaka"}); }));
    ASSERT_EQ(notifier.bars().size(), 1u);
    // A copy, so the checks below do not depend on the notifier's list staying as it is.
    const RecordingNotifier::Bar bar = notifier.bars().front();
    EXPECT_EQ(bar.text, QStringLiteral("Successfully got 2 nodes, 1 node failed"));
    EXPECT_EQ(bar.duration, 4s);
    ASSERT_TRUE(bar.options.action);
    EXPECT_EQ(bar.options.action->label, QStringLiteral("Failed nodes"));
    // Pressed after the import has returned, which works only because the action holds its own
    // copy of the failed lines.
    bar.options.action->onPressed();
    EXPECT_EQ(failedShown, QList<QStringList>{QStringList{QStringLiteral("vmess://broken")}});
}

// Nothing decoded still asks for the group and says so; a cancelled group is "default".
TEST_F(NodeImportTest, NoNodesStillAskForAGroupAndReportZero)
{
    loaded();
    // Chinese is set to show that the question and the result are translated while the fallback
    // group below is still "default".
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    reply.add_failednodes("a");
    reply.add_failednodes("b");
    answers = {std::nullopt};
    import(QStringLiteral("not a link"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("添加至分组")});
    ASSERT_EQ(notifier.barTexts(), QStringList{QStringLiteral("成功获取0个节点，失败2个节点")});

    *reply.add_handlers() = handler("Kept", "127.0.0.3");
    answers = {std::nullopt};
    import(QStringLiteral("ss://x"));
    // The reply still holds the two failed lines of the first import; only the added node matters
    // here.
    EXPECT_TRUE(waitFor([&] { return namesIn(QStringLiteral("default")).contains(QStringLiteral("Kept")); }));
}

// The core's error may quote the input: the log keeps scheme and host, the user gets
// the parse message, and no group is asked for.
TEST_F(NodeImportTest, ACoreFailureIsLoggedWithoutTheLinksSecrets)
{
    DevCoreHandle devCore;
    devCore.reset();
    ASSERT_EQ(testenv::failureOf(client.start()), QString());
    // The last argument is the gRPC status. 3 is INVALID_ARGUMENT, which isChannelFailure does not
    // list, so the error takes the path for unreadable text.
    devCore.fail("Api.Decode", ("cannot read " + kVless.toStdString()).c_str(), 1, 3);
    // Goes through the client instead of the canned reply, so the failure reaches the import as
    // the client reports it.
    decode = [this](const QString& text) { return client.decode(text); };
    loaded();
    import(kVless);

    // Shows that the core was really asked, and that a refused text is not tried again.
    EXPECT_EQ(devCore.callCount("Api.Decode"), 1);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(notifier.barTexts(),
              QStringList{QStringLiteral("Failed to get nodes, your pasteboard does not contain a subscription url that Kaliro can parse")});
    const QString log = logged.join(QLatin1Char('\n'));
    // The first two checks prove that the error was logged at all; without them the last would
    // also pass on an empty log.
    EXPECT_TRUE(log.contains(QStringLiteral("getNodes error"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("vless://127.0.0.1"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("0b7e2d9c"))) << log.toStdString();
    devCore.reset();
}

// A call that failed on its way (the core gone, a message past the channel's limit)
// is said as that, not as text that cannot be parsed.
TEST_F(NodeImportTest, AChannelFailureIsReportedAsSuch)
{
    DevCoreHandle devCore;
    devCore.reset();
    ASSERT_EQ(testenv::failureOf(client.start()), QString());
    devCore.fail("Api.Decode", "connection reset", 1, 14);  // UNAVAILABLE
    decode = [this](const QString& text) { return client.decode(text); };
    loaded();
    import(kVless);

    EXPECT_TRUE(asked.isEmpty());
    // Unlike the parse message, this one quotes the error, here a text with no link to cut down.
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("Failed to get nodes: the core did not answer (connection reset)")});
    devCore.reset();
}

TEST_F(NodeImportTest, TheClipboardSaysWhatItLacksAfterTheBusyBar)
{
    loaded();
    const struct {
        const char* name;
        std::function<void(QMimeData&)> fill;
        const char* message;
    } cases[] = {
        {"empty", [](QMimeData&) {}, "Failed to get nodes, clipboard is empty"},
        {"image without a code", [](QMimeData& d) { d.setImageData(QImage(64, 64, QImage::Format_RGB32)); }, "Failed to decode QR code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so that bars 0 and 1 below are this case's own.
        RecordingNotifier bars;
        QMimeData data;
        c.fill(data);
        get(importNodesFromClipboard(&data, services()));
        ASSERT_EQ(bars.bars().size(), 2u);
        EXPECT_EQ(bars.bars()[0].text, QStringLiteral("Getting Nodes/Subscriptions"));
        EXPECT_EQ(bars.bars()[0].duration, 10s);
        EXPECT_EQ(bars.bars()[0].options.width, 300);
        EXPECT_TRUE(bars.bars()[0].hidden) << "the busy bar goes before the message, not after its 10 s";
        EXPECT_EQ(bars.bars()[1].text, QString::fromUtf8(c.message));
        EXPECT_EQ(bars.bars()[1].duration, 4s);
    }
    // Neither case has text to offer, so the core is not asked.
    EXPECT_TRUE(decoded.isEmpty());
}

TEST_F(NodeImportTest, AQrCodeOnTheClipboardIsImported)
{
    loaded();
    *reply.add_handlers() = handler("Osaka", "127.0.0.2");
    answers = {QStringLiteral("From QR")};
    QMimeData data;
    data.setImageData(qrImage(kTrojan));
    get(importNodesFromClipboard(&data, services()));
    // The text read from the picture takes the same way as pasted text and reaches the core
    // unchanged.
    EXPECT_EQ(decoded, QStringList{kTrojan});
    EXPECT_TRUE(waitFor([&] { return namesIn(QStringLiteral("From QR")) == QStringList{"Osaka"}; }));
    // The busy bar and the result. The first is hidden by the text import, which was given it by
    // the clipboard import.
    ASSERT_EQ(notifier.bars().size(), 2u);
    EXPECT_TRUE(notifier.bars()[0].hidden);
    EXPECT_EQ(notifier.bars()[1].text, QStringLiteral("Successfully got 1 node, 0 nodes failed"));
}

}  // namespace
}  // namespace kaliro::nodes::testing
