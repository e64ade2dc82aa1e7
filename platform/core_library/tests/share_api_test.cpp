/*
 * Tests the API methods Decode and UpdateSubscription with gRPC calls, HTTP downloads from a
 * loopback server and a database file. An update travels from the stub to the API server, which
 * takes the link from the subscription's row, downloads and decodes it, and replaces that
 * subscription's nodes. The test keeps the same file open through its own AppDatabase and checks
 * the rows there as well as the reply. Subscriptions and old nodes are therefore inserted before
 * the update, and results are read after it returns.
 */
#include "app/store/tests/store_fixture.h"
#include "platform/core_library/share_links/share_text_decoder.h"
#include "platform/core_library/tests/dev_core_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_wait.h"

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

using kaliro::devcore::testing::DevCoreTest;
using kaliro::devcore::testing::in;
using kaliro::testenv::get;
using namespace kaliro::store;

namespace {

// The text after the number sign becomes the node's tag, by which the tests recognise each link:
// first, second and third.
const std::string kFirst = "trojan://pw@127.0.0.3:443#first";
const std::string kSecond = "socks://127.0.0.5:1080#second";
const std::string kThird = "hy2://a@127.0.0.6:8443#third";

// Subscription bodies on loopback: /two (Base64 of two links and a broken line), /one
// (one plain link), /empty (a page without links), /big (over the size cap), /drip (one
// byte every 200 ms, without end).
class SubscriptionServer {
public:
    // The drip's handler ends once the server is going, so that its thread can be joined.
    ~SubscriptionServer() { m_stopping = true; }
    // The links carry a token, as real ones do: no error text may show it.
    QString link(const char* path) const { return m_server.url(QLatin1String(path) + QStringLiteral("?token=SECRET")); }

private:
    // Declared before the server on purpose. Members are destroyed in reverse order, so the flag
    // still exists while the server shuts down and a drip handler may be reading it.
    std::atomic<bool> m_stopping{false};
    kaliro::testenv::LoopbackHttpServer m_server{[this](httplib::Server& server) {
        // The third line is the one that cannot be decoded and is expected back as a failed node.
        // The handler below copies the text, since this local is gone once the set-up returns.
        const std::string two = QByteArray::fromStdString(kFirst + "\r\n" + kSecond + "\r\nvless://broken\r\n").toBase64().toStdString();
        server.Get("/two", [two](const httplib::Request&, httplib::Response& r) { r.set_content(two, "text/plain"); });
        server.Get("/one", [](const httplib::Request&, httplib::Response& r) { r.set_content(kThird + "\n", "text/plain"); });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& r) { r.set_content("<html></html>", "text/html"); });
        server.Get("/big", [](const httplib::Request&, httplib::Response& r) {
            // One byte over the limit: 4194304 + 1 = 4194305, the smallest body that must be
            // refused.
            r.set_content(std::string(kaliro::devcore::kMaxShareTextBytes + 1, '\n'), "text/plain");
        });
        // Bytes keep coming, so a timeout on silence would not fire; it takes a limit on the whole
        // download to end this one.
        server.Get("/drip", [this](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                // The provider is called again for each chunk. Returning false ends the response,
                // so a stop is noticed after at most one pause of 200 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return !m_stopping && sink.write("\n", 1);
            });
        });
    }};
};

// A port that nothing listens on.
QString unreachableLink()
{
    // The port was free a moment ago and nobody listens on it, so the connect is refused. The link
    // carries the same token as the others, so its error text can be searched for it too.
    return QStringLiteral("http://127.0.0.1:%1/sub?token=SECRET").arg(kaliro::core_control::freeLoopbackPort());
}

// Serves both as a node already stored in the database and as a handler sent along with a request.
zuel::HandlerConfig handler(const std::string& tag)
{
    zuel::HandlerConfig config;
    config.mutable_outbound()->set_tag(tag);
    config.mutable_outbound()->set_address("127.0.0.9");
    return config;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The application's database beside an API server of the development core that writes it.
class ShareApiTest : public DevCoreTest {
protected:
    // The base fixture is set up first because startApi depends on it. The test's database is
    // opened before the server is given the same path.
    void SetUp() override
    {
        DevCoreTest::SetUp();
        db = std::make_unique<AppDatabase>(kaliro::store::testing::testOpenHooks(dir.filePath(QStringLiteral("zuel_database.sqlite"))));
        // The first argument, the geoip path, stays empty because these tests ask for no
        // countries.
        stub = apiStub(startApi({}, dir.filePath(QStringLiteral("zuel_database.sqlite")).toStdString()));
    }

    // Both times start at 0, so a later value shows that an update has written the row. Returns
    // the new row's id.
    qint64 addSubscription(const QString& name, const QString& link)
    {
        SubscriptionsCompanion c;
        c.name = name;
        c.link = link;
        c.lastUpdate = 0;
        c.lastSuccessUpdate = 0;
        return get(db->insert(c));
    }
    // Without a subscription the node is the user's own, and no update may remove it.
    qint64 addNode(const std::string& tag, std::optional<qint64> subscription)
    {
        OutboundHandlersCompanion c;
        c.config = handler(tag);
        c.subId = subscription;
        return get(db->insert(c));
    }
    // Ordered by id, which is the order of insertion, so a test can also check that nodes keep the
    // order of their links.
    QList<std::string> tagsOf(qint64 subscription)
    {
        OutboundHandlersTable n;
        QList<std::string> tags;
        for (const OutboundHandler& node : get(db->select(Query<OutboundHandlersTable>().where(n.subId == subscription).orderBy(n.id.asc()))))
            tags << node.config->outbound().tag();
        return tags;
    }
    Subscription subscription(qint64 id)
    {
        SubscriptionsTable s;
        return get(db->selectOne(Query<SubscriptionsTable>().where(s.id == id)));
    }
    qint64 count(const QString& sql)
    {
        return get(db->read([sql](Connection& c) {
            // Stays -1 if the query yields no row, which keeps that case apart from a count of 0.
            qint64 value = -1;
            c.query(sql, {}, [&](sqlite3_stmt* row) { value = sqlite3_column_int64(row, 0); });
            return value;
        }));
    }
    // The 60 seconds are a backstop against a call that hangs; the downloads themselves are
    // expected to end much sooner.
    grpc::Status update(const zuel::api::UpdateSubscriptionRequest& request, zuel::api::UpdateSubscriptionResponse* response)
    {
        grpc::ClientContext context;
        context.set_deadline(in(60));
        return stub->UpdateSubscription(&context, request, response);
    }

    // Comes first so that it is destroyed last: the database is closed before its directory is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<zuel::api::Api::Stub> stub;
    SubscriptionServer server;
};

// Requests an update of one subscription. The handler is sent along so that a test can check that
// it is recorded.
zuel::api::UpdateSubscriptionRequest only(qint64 id)
{
    zuel::api::UpdateSubscriptionRequest request;
    request.set_id(static_cast<int32_t>(id));
    *request.add_handlers() = handler("direct");
    return request;
}

// Sets the flag and no id. Scripts for such a request use the key all.
zuel::api::UpdateSubscriptionRequest all()
{
    zuel::api::UpdateSubscriptionRequest request;
    request.set_all(true);
    return request;
}

}  // namespace

// Sends the same request twice, first decoded for real and then answered from a script.
TEST_F(ShareApiTest, DecodeAnswersNodesAndFailedLines)
{
    zuel::api::DecodeRequest request;
    request.set_data(kFirst + "\nnot a link\n");
    zuel::api::DecodeResponse decoded;
    grpc::ClientContext context;
    ASSERT_TRUE(stub->Decode(&context, request, &decoded).ok());
    ASSERT_EQ(decoded.handlers_size(), 1);
    EXPECT_EQ(decoded.handlers(0).tag(), "first");
    EXPECT_EQ(std::vector<std::string>(decoded.failednodes().begin(), decoded.failednodes().end()), std::vector<std::string>{"not a link"});

    zuel::api::DecodeResponse scripted;
    scripted.add_failednodes("scripted");
    // The script key is the complete text to decode, so it applies to this request and not to
    // other data.
    core.scriptReply("Api.Decode", request.data(), scripted.SerializeAsString());
    grpc::ClientContext again;
    ASSERT_TRUE(stub->Decode(&again, request, &decoded).ok());
    EXPECT_EQ(decoded.failednodes(0), "scripted");
    // The reply object is reused. Parsing a new answer clears it first, so the handler from the
    // first call must be gone.
    EXPECT_EQ(decoded.handlers_size(), 0);
}

// The reply comes after the commit: what it counts is already in the file.
TEST_F(ShareApiTest, OneSubscriptionReplacesItsNodesBeforeTheReply)
{
    const qint64 updated = addSubscription(QStringLiteral("Updated"), server.link("/two"));
    const qint64 other = addSubscription(QStringLiteral("Other"), server.link("/one"));
    // The id is kept to show later that this very row is gone and was not merely given new
    // contents.
    const qint64 replaced = addNode("old", updated);
    addNode("old too", updated);
    const qint64 otherNode = addNode("other's", other);
    const qint64 ownNode = addNode("own", std::nullopt);
    get(db->transaction([=](Connection& c) {
        // The relations below refer to the group and the selector by name, so these two rows are
        // inserted first.
        OutboundHandlerGroupsCompanion group;
        group.name = QStringLiteral("g");
        c.insert(group);
        HandlerSelectorsCompanion selector;
        selector.name = QStringLiteral("s");
        selector.config = zuel::SelectorConfig();
        c.insert(selector);
        // Both nodes get the same relations and differ in belonging to a subscription. What
        // disappears later is therefore due to the update alone.
        for (qint64 id : {replaced, ownNode}) {
            OutboundHandlerGroupRelationsCompanion member;
            member.groupName = QStringLiteral("g");
            member.handlerId = id;
            c.insert(member);
            SelectorHandlerRelationsCompanion chosen;
            chosen.selectorName = QStringLiteral("s");
            chosen.handlerId = id;
            c.insert(chosen);
        }
        return 0;
    }));

    // Taken on both sides of the call, so the stored time must lie between the two.
    const qint64 before = nowMs();
    zuel::api::UpdateSubscriptionResponse response;
    ASSERT_TRUE(update(only(updated), &response).ok());
    const qint64 after = nowMs();

    // These two count subscriptions, while successnodes counts links. The body has two good links
    // and one broken line, which is listed as failed but does not make the subscription fail.
    EXPECT_EQ(response.success(), 1);
    EXPECT_EQ(response.fail(), 0);
    EXPECT_EQ(response.successnodes(), 2);
    EXPECT_TRUE(response.errorreasons().empty());
    EXPECT_EQ(std::vector<std::string>(response.failednodes().begin(), response.failednodes().end()),
              std::vector<std::string>{"vless://broken"});

    EXPECT_EQ(tagsOf(updated), (QList<std::string>{"first", "second"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM outbound_handlers WHERE id = %1").arg(replaced)), 0);
    // The replaced node's relations went with it; the group, the selector and the
    // relations of a node of no subscription stay.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM outbound_handler_group_relations WHERE handler_id = %1").arg(replaced)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM selector_handler_relations WHERE handler_id = %1").arg(replaced)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM outbound_handler_group_relations WHERE handler_id = %1").arg(ownNode)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM selector_handler_relations WHERE handler_id = %1").arg(ownNode)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM outbound_handler_groups")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM handler_selectors")), 1);

    const Subscription row = subscription(updated);
    EXPECT_GE(row.lastUpdate, before);
    EXPECT_LE(row.lastUpdate, after);
    // A successful update stores one time in both columns; a failed one would leave them
    // different.
    EXPECT_EQ(row.lastSuccessUpdate, row.lastUpdate);
    // Another subscription is not touched.
    EXPECT_EQ(tagsOf(other), QList<std::string>{"other's"});
    EXPECT_EQ(subscription(other).lastUpdate, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM outbound_handlers WHERE id = %1").arg(otherNode)), 1);

    // The handlers are recorded, not used.
    zuel::api::UpdateSubscriptionRequest recorded;
    // The core keeps the request as serialized bytes, so it is parsed before its handler can be
    // examined.
    ASSERT_TRUE(recorded.ParseFromString(core.lastRequest("Api.UpdateSubscription")));
    ASSERT_EQ(recorded.handlers_size(), 1);
    EXPECT_EQ(recorded.handlers(0).outbound().tag(), "direct");
}

// Two subscriptions succeed and three fail, each for a different reason, in one call that itself
// returns OK.
TEST_F(ShareApiTest, AllReportsEachFailureByNameWithoutItsLink)
{
    const qint64 two = addSubscription(QStringLiteral("Two"), server.link("/two"));
    const qint64 one = addSubscription(QStringLiteral("One"), server.link("/one"));
    const qint64 unreachable = addSubscription(QStringLiteral("Unreachable"), unreachableLink());
    const qint64 big = addSubscription(QStringLiteral("Big"), server.link("/big"));
    const qint64 empty = addSubscription(QStringLiteral("Empty"), server.link("/empty"));
    // Each failing subscription gets one old node, which must survive its failed update.
    for (qint64 failing : {unreachable, big, empty})
        addNode("kept", failing);

    const qint64 before = nowMs();
    zuel::api::UpdateSubscriptionResponse response;
    ASSERT_TRUE(update(all(), &response).ok());

    EXPECT_EQ(response.success(), 2);
    EXPECT_EQ(response.fail(), 3);
    // Two nodes come from Two and one from One. The single failed line is the broken one in the
    // body of Two.
    EXPECT_EQ(response.successnodes(), 3);
    EXPECT_EQ(response.failednodes_size(), 1);
    ASSERT_EQ(response.errorreasons_size(), 3);
    EXPECT_EQ(response.errorreasons().at("Big"), "download failed: the answer is larger than 4194304 bytes");
    EXPECT_EQ(response.errorreasons().at("Empty"), "the subscription holds no node");
    // The wording of this error is left open; the loop below checks only what it must not reveal.
    EXPECT_TRUE(response.errorreasons().contains("Unreachable"));
    // Neither the address nor the token of the link may show up in a reason. The map is keyed by
    // the subscription's name, which is enough to tell the user which one failed.
    for (const auto& entry : response.errorreasons()) {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(entry.second.find("127.0.0.1"), std::string::npos) << entry.second;
        EXPECT_EQ(entry.second.find("SECRET"), std::string::npos) << entry.second;
    }

    EXPECT_EQ(tagsOf(two), (QList<std::string>{"first", "second"}));
    EXPECT_EQ(tagsOf(one), QList<std::string>{"third"});
    for (qint64 failing : {unreachable, big, empty}) {
        SCOPED_TRACE(failing);
        EXPECT_EQ(tagsOf(failing), QList<std::string>{"kept"}) << "a failed update keeps the nodes";
        const Subscription row = subscription(failing);
        // The attempt is recorded even when it fails, while the time of the last success stays at
        // its initial 0.
        EXPECT_GE(row.lastUpdate, before);
        EXPECT_EQ(row.lastSuccessUpdate, 0);
    }
    EXPECT_GE(subscription(one).lastSuccessUpdate, before);
}

TEST_F(ShareApiTest, DrippingServerFailsByTheDeadlineAndTheNextIsFetched)
{
    // At one byte every 200 ms the drip delivers about seven bytes before these 1500 ms are over,
    // so the download is cut off while data is still arriving.
    core.setDownloadDeadline(std::chrono::milliseconds(1500));
    const qint64 drip = addSubscription(QStringLiteral("Drip"), server.link("/drip"));
    // The second subscription shows that one lost download does not end the whole update.
    const qint64 one = addSubscription(QStringLiteral("One"), server.link("/one"));
    addNode("kept", drip);

    const auto started = std::chrono::steady_clock::now();
    zuel::api::UpdateSubscriptionResponse response;
    ASSERT_TRUE(update(all(), &response).ok());
    const auto took = std::chrono::steady_clock::now() - started;

    // One deadline of 1.5 seconds plus a quick download fits well within 5 seconds, with room for
    // a slow machine.
    EXPECT_LT(took, std::chrono::seconds(5)) << "the drip holds the update past its deadline";
    EXPECT_EQ(response.success(), 1);
    EXPECT_EQ(response.fail(), 1);
    ASSERT_EQ(response.errorreasons_size(), 1);
    // The message names the limit set above, not a fixed default.
    EXPECT_EQ(response.errorreasons().at("Drip"), "download failed: no complete answer within 1500 ms");
    EXPECT_EQ(tagsOf(drip), QList<std::string>{"kept"});
    EXPECT_EQ(tagsOf(one), QList<std::string>{"third"});
}

TEST_F(ShareApiTest, UnknownSubscriptionAndScriptsAnswerWithoutWork)
{
    const qint64 id = addSubscription(QStringLiteral("Two"), server.link("/two"));
    zuel::api::UpdateSubscriptionResponse response;
    // The database held no subscription before this one, so the next id belongs to no row.
    const grpc::Status missing = update(only(id + 1), &response);
    EXPECT_EQ(missing.error_code(), grpc::StatusCode::NOT_FOUND);
    EXPECT_EQ(missing.error_message(), "there is no subscription " + std::to_string(id + 1));

    // The failure is used up by a single call: the later updates in this test succeed.
    core.fail("Api.UpdateSubscription", "scripted failure", 1, static_cast<int>(grpc::StatusCode::UNAVAILABLE));
    const grpc::Status failed = update(only(id), &response);
    EXPECT_EQ(failed.error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(failed.error_message(), "scripted failure");

    zuel::api::UpdateSubscriptionResponse scripted;
    // With one subscription in the file a real update could report 1 at most, so 7 can come from
    // the script alone.
    scripted.set_success(7);
    core.scriptReply("Api.UpdateSubscription", "all", scripted.SerializeAsString());
    ASSERT_TRUE(update(all(), &response).ok());
    EXPECT_EQ(response.success(), 7);
    EXPECT_EQ(subscription(id).lastUpdate, 0) << "neither failures nor scripted replies touch the file";

    // A held call has written nothing yet.
    core.hold("Api.UpdateSubscription");
    std::atomic<bool> done{false};
    std::thread call([&] {
        // The thread has its own response, so nothing but the atomic flag is shared with the
        // test's thread.
        zuel::api::UpdateSubscriptionResponse held;
        EXPECT_TRUE(update(only(id), &held).ok());
        EXPECT_EQ(held.success(), 1);
        done = true;
    });
    // Once the call is held it has arrived but not been carried out, so the time in the row must
    // still be 0.
    EXPECT_TRUE(kaliro::testenv::waitUntil([&] { return core.heldCalls("Api.UpdateSubscription") == 1; }));
    EXPECT_EQ(subscription(id).lastUpdate, 0);
    EXPECT_FALSE(done);
    core.release("Api.UpdateSubscription");
    // After the join the reply has arrived, and with it the commit, so the new nodes can be read
    // without waiting.
    call.join();
    EXPECT_EQ(tagsOf(id), (QList<std::string>{"first", "second"}));
}
