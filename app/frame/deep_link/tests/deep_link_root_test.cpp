// The root following deep links: which link adds which subscription to the store file,
// only once the user agrees; what is refused and what is logged.
#include "app/frame/root/tests/root_fixture.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/frame/account/auth_backend.h"
#include "app/base/recording_notifier.h"
#include "app/frame/deep_link/register_url_scheme.h"
#include "app/frame/deep_link/subscription_offer_queue.h"
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/deep_link_plugin.h"
#include "platform/embedding/queued_binary_messenger.h"
#include "tests/support/test_wait.h"

#include <QDir>
#include <QPromise>
#include <QStringList>

#include <sqlite3.h>

namespace kaliro::frame::testing {
namespace {

using kaliro::testenv::drainEvents;
using kaliro::testenv::waitUntil;

// With the default options this is the standard alphabet with its padding kept; tests pass other
// options for the URL-safe form.
QString base64(const QByteArray& bytes, QByteArray::Base64Options options = QByteArray::Base64Encoding)
{
    return QString::fromLatin1(bytes.toBase64(options));
}

// The subscriptions table of the store file, as "name | link" lines in insertion order.
QStringList storedSubscriptions()
{
    sqlite3* db = nullptr;
    const QByteArray path = QDir(appSupportDirectory()).filePath(QStringLiteral("zuel_database.sqlite")).toUtf8();
    QStringList rows;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, link FROM subscriptions ORDER BY id", -1, &statement, nullptr);
        // The tests call this repeatedly while the store is still being written. If the file
        // cannot be opened or the table does not exist yet, the statement is null, the loop is
        // skipped and the list comes back empty, so the caller simply tries again.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + QStringLiteral(" | ")
                    + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Fixture that captures every log message and answers subscription confirmations without a user. A
// test takes services(), changes what it needs and hands them to root(), then compares `offers`,
// `logged`, the notifier's bars and the store file with what it expects.
class DeepLinkRootTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        // setSink returns the sink it replaces; that one is kept for TearDown.
        m_previousSink = appLogger().setSink([this](const LogEntry& entry) { logged << entry.message; });
        m_previousFilter = appLogger().filter();
        // Everything is let through, so that the checks for secrets also cover debug lines.
        appLogger().setFilter(LogLevel::all);
    }
    void TearDown() override
    {
        // The logger outlives the test and the sink holds `this`, so both settings are put back
        // before the fixture goes.
        appLogger().setFilter(m_previousFilter);
        appLogger().setSink(m_previousSink);
    }

    // The root, whose confirmation records each offer and answers with `agree`.
    std::unique_ptr<AppRootState> root(AppRootServices services)
    {
        // `agree` is read when an offer comes in, not when the root is built, so a test can change
        // the answer between two links of the same root.
        services.confirmSubscription = [this](const SubscriptionOffer& offer) {
            offers.push_back(offer);
            return QtFuture::makeReadyFuture(agree);
        };
        return std::make_unique<AppRootState>(std::move(services));
    }

    bool agree = true;
    std::vector<SubscriptionOffer> offers;
    QStringList logged;
    RecordingNotifier notifier;

private:
    AppLogger::Sink m_previousSink;
    LogLevel m_previousFilter = LogLevel::off;
};

TEST_F(DeepLinkRootTest, LinksAddTheSubscriptionsTheyOfferOnceTheUserAgrees)
{
    // Subscription links whose Base64 needs each padding length and holds "+" and "/" in
    // the standard alphabet (so that the URL-safe form differs); all on loopback addresses.
    const QByteArray unpaddedLink = "http://127.0.0.2:8/a?t=1~~~";
    // The padding follows from the length in bytes: the link above has 27, a multiple of three,
    // and needs none; this one has 28, one over, and ends in "=="; the next has 29, two over, and
    // ends in "=". Changing the length of a link changes which case it covers.
    const QByteArray twoLost = "http://127.0.0.2:8/b?t=22~~~";
    const QByteArray oneLost = "http://127.0.0.2:8/c?t=333~~~";
    const QByteArray paddedLink = "http://127.0.0.2:8/f?t=55~~~";
    // The "?" is byte 21 and closes a group of three; its low six bits are 63, which is "/". The
    // last "~" closes a group as well and its low six bits are 62, which is "+". The check fails
    // if an edited link no longer has both.
    ASSERT_TRUE(base64(unpaddedLink).contains(u'+') && base64(unpaddedLink).contains(u'/'));
    // Makes sure that the samples still stand for two lost characters and exactly one lost
    // character.
    ASSERT_TRUE(base64(twoLost).endsWith(QStringLiteral("==")) && base64(oneLost).endsWith(u'=') && !base64(oneLost).endsWith(QStringLiteral("==")));
    // Without its padding the 28-byte link is 38 characters, 2 modulo 4, and the 29-byte link 39,
    // 3 modulo 4: the two cases in which the decoder restores it.
    const auto urlSafe = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

    const struct {
        const char* what;
        QString link;
        QString added;  // "name | link" stored, empty: nothing
        // The root itself turns the subscription down and shows a bar; links that are merely
        // ignored show none.
        bool refused = false;
        // The user says no to the confirmation: nothing is stored and no bar appears.
        bool declined = false;
    } rows[] = {
        {"add, standard alphabet, named", "kaliro://add/sub://" + base64(unpaddedLink) + "?remarks=Tokyo%20line",
         "Tokyo line | " + unpaddedLink},
        {"add, standard alphabet, padding kept", "kaliro://add/sub://" + base64(paddedLink) + "?remarks=P", "P | " + paddedLink},
        {"add, URL-safe alphabet, \"==\" lost", "kaliro://add/sub://" + base64(twoLost, urlSafe) + "?remarks=Two", "Two | " + twoLost},
        {"add, URL-safe alphabet, \"=\" lost, no remarks: empty name", "kaliro://ADD/sub://" + base64(oneLost, urlSafe), " | " + oneLost},
        {"add, the path does not begin with /sub://", "kaliro://add/subs://" + base64("http://127.0.0.2:8/d"), {}},
        {"add, not Base64", "kaliro://add/sub://@@@@", {}},
        {"add, Base64 one character longer than whole groups", "kaliro://add/sub://" + base64("http://127.0.0.2:8/gh") + "A", {}},
        {"add, Base64 of bytes that are not UTF-8", "kaliro://add/sub://" + base64("http://127.0.0.2:8/\xff\xfe"), {}},
        {"add, a scheme other than http and https", "kaliro://add/sub://" + base64("ftp://127.0.0.2/e"), {}, true},
        {"install-config, encoded once: the URL keeps its own escape",
         "kaliro://install-config?url=http%3A%2F%2F127.0.0.3%3A8%2Fsub%3Ftoken%3Dt4%2526n%3D1&name=Caf%25C3%25A9",
         QString::fromUtf8("Café | http://127.0.0.3:8/sub?token=t4%26n=1")},
        {"install-config, encoded twice: arrives plain", "kaliro://install-config?url=http%253A%252F%252F127.0.0.3%253A8%252Ftwice",
         " | http://127.0.0.3:8/twice"},
        {"install-config, a name whose second decoding fails keeps its text",
         "kaliro://install-config?url=https%3A%2F%2F127.0.0.3%2Fthree&name=100%25", "100% | https://127.0.0.3/three"},
        {"install-config, a url that fails its second decoding", "kaliro://install-config?url=127.0.0.3%25zz", {}},
        {"install-config, a bad percent sequence in the link", "kaliro://install-config?url=http://127.0.0.3/%zz", {}},
        {"install-config without url", "kaliro://install-config?name=x", {}},
        {"install-config, javascript", "kaliro://install-config?url=javascript%3Aalert(1)", {}, true},
        {"install-config, a file", "kaliro://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd", {}, true},
        {"install-config, declined", "kaliro://install-config?url=http%3A%2F%2F127.0.0.3%2Fdeclined", {}, false, true},
        {"login-callback without a back-end client is only logged", "kaliro://login-callback/?code=secret-code", {}},
        {"another host", "kaliro://elsewhere/sub://" + base64("http://127.0.0.2:8/f"), {}},
        {"the last one, so that all before it have been stored", "kaliro://install-config?url=http%3A%2F%2F127.0.0.4%2Flast",
         " | http://127.0.0.4/last"},
    };

    // One root takes all the rows, so the stored subscriptions and the bars add up from row to
    // row.
    std::unique_ptr<AppRootState> state = root(services());
    QStringList expected;
    int refusals = 0;
    for (const auto& row : rows) {
        // Set before the link is handled, because the confirmation answers with the value it finds
        // at that moment.
        agree = !row.declined;
        // Strict parsing leaves a malformed link invalid. The tolerant mode would repair the "%zz"
        // row by turning its "%" into "%25", and the row would no longer test a bad sequence.
        state->handleDeepLink(QUrl(row.link, QUrl::StrictMode));
        drainEvents();
        if (!row.added.isEmpty())
            expected << row.added;
        // Adds 1 for a refused row and 0 for the others. Comparing the running total after each
        // row names the row that showed a bar too many or too few.
        refusals += row.refused;
        EXPECT_EQ(int(notifier.bars().size()), refusals) << row.what;
    }
    // Waiting for "at least" this many lets a surplus row end the wait too; the comparison below
    // then shows it.
    ASSERT_TRUE(waitUntil([&] { return storedSubscriptions().size() >= expected.size(); }));
    drainEvents();
    // Rows are read in order of id, so this also checks that the links were stored in the order in
    // which they came.
    EXPECT_EQ(storedSubscriptions(), expected);
    // The first bar belongs to the ftp row, the first refused one in the table.
    EXPECT_EQ(notifier.bars().front().text,
              QStringLiteral("The link was not added: only http and https subscription links can be added"));

    // No query, Base64 payload or subscription address reaches the log.
    EXPECT_TRUE(logged.contains(QStringLiteral("Auth callback received: kaliro://login-callback")));
    for (const QString& line : logged) {
        // "aHR0c" is how the Base64 of a text beginning with "http" starts, so it finds an encoded
        // subscription link; "127.0.0" finds a decoded one.
        for (const char* secret : {"127.0.0", "aHR0c", "secret-code", "url=", "remarks"})
            EXPECT_FALSE(line.contains(QString::fromLatin1(secret))) << line.toStdString();
    }
}

// The callback link goes whole to the back-end client; the root says how the exchange went.
TEST_F(DeepLinkRootTest, ALoginCallbackCompletesTheBrowserSignIn)
{
    const QString link = QStringLiteral("kaliro://login-callback/?code=secret-code");
    const struct {
        const char* what;
        std::exception_ptr failure;  // none: the exchange gave a session
        QString bar;                 // empty: none
    } rows[] = {
        {"signed in", nullptr, QStringLiteral("Login Success")},
        {"the exchange failed", std::make_exception_ptr(Error(QStringLiteral("The user declined the sign-in"))),
         QStringLiteral("The user declined the sign-in")},
        {"no sign-in waits for the link", std::make_exception_ptr(NoPendingSignInError()), {}},
    };
    // Each row has a root of its own, while the notifier and the log are shared by all rows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<QUrl> exchanged;
        AppRootServices s = services();
        s.completeSignIn = [&](const QUrl& received) {
            exchanged.push_back(received);
            // The exchange is already over when the root gets the future, either failed with the
            // row's exception or done.
            return row.failure ? failedFuture(row.failure) : doneFuture();
        };
        std::unique_ptr<AppRootState> state = root(std::move(s));
        // Cleared once the root exists, so that the lines checked below come from this row's link
        // alone.
        logged.clear();
        // Bars of earlier rows are still in the list, so only the difference counts.
        const std::size_t barsBefore = notifier.bars().size();
        state->handleDeepLink(QUrl(link, QUrl::StrictMode));
        drainEvents();
        // Exactly one exchange, and with the link complete: the code in its query is needed there
        // even though the log leaves it out.
        EXPECT_EQ(exchanged, std::vector{QUrl(link)});
        const std::vector<RecordingNotifier::Bar> bars = notifier.bars();
        if (row.bar.isEmpty()) {
            // A callback that no sign-in waits for is no error to the user: it leaves a log line
            // and no bar.
            EXPECT_EQ(bars.size(), barsBefore);
            EXPECT_TRUE(logged.contains(QStringLiteral("Auth callback ignored: No sign-in is waiting for this link")));
        } else {
            ASSERT_EQ(bars.size(), barsBefore + 1);
            EXPECT_EQ(bars.back().text, row.bar);
            EXPECT_EQ(bars.back().duration, 4s);
        }
        EXPECT_TRUE(logged.contains(QStringLiteral("Auth callback received: kaliro://login-callback")));
        for (const QString& line : logged)
            EXPECT_FALSE(line.contains(QStringLiteral("secret-code"))) << line.toStdString();
    }
}

TEST_F(DeepLinkRootTest, RegistersTheUrlSchemeOnlyWhenNotElevated)
{
    for (const bool elevated : {false, true}) {
        int registrations = 0;
        AppRootServices s = services();
        s.runningAsAdmin = elevated;
        s.registerUrlScheme = [&] { ++registrations; };
        // Building the root is enough to bring about the registration; no link has to arrive.
        AppRootState state(std::move(s));
        EXPECT_EQ(registrations, elevated ? 0 : 1) << "elevated: " << elevated;
    }

    // The development setting has an elevated process treated as not elevated.
    EXPECT_TRUE(treatedAsElevated(true));
    EXPECT_FALSE(treatedAsElevated(false));
    // The environment belongs to the whole process, so the variable is removed again below; left
    // in place it would change the result for tests that run later.
    qputenv("KALIRO_TREAT_AS_NOT_ELEVATED", "1");
    EXPECT_FALSE(treatedAsElevated(true));
    qunsetenv("KALIRO_TREAT_AS_NOT_ELEVATED");
}

// The host's plugin keeps the first start's link until the root listens, then hands it over.
TEST_F(DeepLinkRootTest, FollowsTheLinksOfTheDeepLinkFacility)
{
    // The root gets only a pointer to the messenger. Declared before the root, the messenger,
    // queue and plugin are destroyed after it.
    embedding::QueuedBinaryMessenger messenger;
    deep_link::AppLinkQueue queue;
    deep_link::DeepLinkPlugin plugin(messenger, queue);
    // Pushed before there is a root, like the link that started the program.
    queue.push("kaliro://install-config?url=http%3A%2F%2F127.0.0.5%2Fown&name=Own");

    AppRootServices s = services();
    s.deepLinkMessenger = &messenger;
    std::unique_ptr<AppRootState> state = root(std::move(s));
    // The link crosses a queued messenger, so the offer arrives only after some turns of the event
    // loop.
    ASSERT_TRUE(waitUntil([&] { return offers.size() == 1; }));
    EXPECT_EQ(offers.front(), (SubscriptionOffer{QStringLiteral("Own"), QStringLiteral("http://127.0.0.5/own")}));

    // This one comes while the root is already listening, and uses the other form of subscription
    // link.
    queue.push("kaliro://add/sub://" + base64("http://127.0.0.5/later").toStdString());
    ASSERT_TRUE(waitUntil([&] { return offers.size() == 2; }));
    EXPECT_EQ(offers.back().link, QStringLiteral("http://127.0.0.5/later"));
    // Both are stored because `agree` is true unless a test changes it.
    ASSERT_TRUE(waitUntil([&] { return storedSubscriptions().size() == 2; }));
}

// A flood of links from the facility: one confirmation open at a time, a few waiting,
// the rest dropped with a log line; each answer lets the next one ask.
TEST_F(DeepLinkRootTest, AFloodOfLinksAsksOneConfirmationAtATime)
{
    embedding::QueuedBinaryMessenger messenger;
    deep_link::AppLinkQueue queue;
    deep_link::DeepLinkPlugin plugin(messenger, queue);
    // Keeps the promise of each question, so that the test decides when the user answers.
    std::vector<std::shared_ptr<QPromise<bool>>> open;
    std::vector<SubscriptionOffer> asked;
    // The real queue under test, with a confirm function that returns an unfinished future: a
    // question stays open until its promise is finished further down.
    SubscriptionOfferQueue confirmations([&](const SubscriptionOffer& offer) {
        asked.push_back(offer);
        open.push_back(std::make_shared<QPromise<bool>>());
        open.back()->start();
        return open.back()->future();
    });
    AppRootServices s = services();
    s.deepLinkMessenger = &messenger;
    // Replaces the fixture's immediate answer, so root() is not used here and `offers` stays
    // empty. The queue is captured by reference and is declared before the root so as to outlive
    // it.
    s.confirmSubscription = [&](const SubscriptionOffer& offer) { return confirmations.confirm(offer); };
    AppRootState state(std::move(s));

    // Well above what the queue holds: of 40 links one is asked about, 4 wait and 35 are dropped.
    constexpr int kLinks = 40;
    for (int i = 0; i < kLinks; ++i)
        queue.push("kaliro://install-config?url=http%3A%2F%2F127.0.0.5%2F" + std::to_string(i));
    ASSERT_TRUE(waitUntil([&] { return queue.empty(); }));
    // An empty link queue does not yet mean that the root has handled every message; the remaining
    // events are run first.
    drainEvents();
    ASSERT_EQ(asked.size(), 1u) << "one confirmation, however many links";
    EXPECT_EQ(logged.count(QStringLiteral("Deep link dropped: a subscription confirmation is open and 4 more wait")),
              kLinks - 1 - int(SubscriptionOfferQueue::kMaxWaiting));

    // Agreeing to each in turn: the waiting ones ask in order, one at a time.
    for (size_t turn = 0; turn <= SubscriptionOfferQueue::kMaxWaiting; ++turn) {
        // On turn 0 only the first question has been asked; each later turn finds exactly one
        // more.
        ASSERT_EQ(asked.size(), turn + 1);
        // The links are numbered from 0, so turns 0 to 4 also show that the earliest five were
        // kept and the later ones dropped.
        EXPECT_EQ(asked.back().link, QStringLiteral("http://127.0.0.5/%1").arg(turn));
        // The result is added before finish(), since a finished promise takes no more results.
        open.back()->addResult(true);
        open.back()->finish();
        // After the last turn nothing waits any more, so waiting for a further question would
        // fail.
        if (turn < SubscriptionOfferQueue::kMaxWaiting) {
            ASSERT_TRUE(waitUntil([&] { return asked.size() == turn + 2; }));
        }
    }
    drainEvents();
    // Five questions in all: the dropped links do not come back when there is room again.
    EXPECT_EQ(asked.size(), SubscriptionOfferQueue::kMaxWaiting + 1);
    ASSERT_TRUE(waitUntil([&] { return storedSubscriptions().size() == int(SubscriptionOfferQueue::kMaxWaiting) + 1; }));

    // Once the flood is over, a new link asks again.
    queue.push("kaliro://install-config?url=http%3A%2F%2F127.0.0.5%2Fafter");
    // The sixth question, which shows that the queue is not left in the asking state once it has
    // run empty.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == SubscriptionOfferQueue::kMaxWaiting + 2; }));
    EXPECT_EQ(asked.back().link, QStringLiteral("http://127.0.0.5/after"));
}

}  // namespace
}  // namespace kaliro::frame::testing
