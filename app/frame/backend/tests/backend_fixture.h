#pragma once

#include "app/base/app_logger.h"
#include "app/base/recording_notifier.h"
#include "app/base/single_shot_timer.h"
#include "app/frame/backend/backend_client.h"
#include "app/frame/backend/fake_backend.h"
#include "app/frame/backend/secret_session_store.h"
#include "app/frame/settings/url_launcher.h"
#include "app/secrets/memory_secret_store.h"
#include "tests/support/manual_timer.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QUrlQuery>

#include <chrono>
#include <mutex>
#include <memory>
#include <vector>

namespace kaliro::frame::testing {

using namespace std::chrono_literals;
using kaliro::testenv::failureOf;
using kaliro::testenv::ManualTimer;
using kaliro::testenv::get;
using kaliro::testenv::waitUntil;

inline const QString kPublicKey = QStringLiteral("test-public-key");
inline const QUrl kRedirect(QStringLiteral("kaliro://login-callback/"));

class RecordingLauncher : public UrlLauncher {
public:
    void openUrl(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

// A store of the fixture's that several clients use in turn, as runs of the program do.
class SharedStore : public SessionStore {
public:
    explicit SharedStore(SessionStore& target) : m_target(target) {}
    QFuture<std::optional<BackendSession>> load() override { return m_target.load(); }
    QFuture<void> save(const BackendSession& session) override { return m_target.save(session); }
    QFuture<void> clear() override { return m_target.clear(); }

private:
    SessionStore& m_target;
};

// The client against the fake back-end on loopback, with an in-memory store, a
// recording browser, a clock the test sets and a renewal timer the test fires. Every
// test ends by checking that no token or code it saw reached the log.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousFilter = appLogger().filter();
        appLogger().setFilter(LogLevel::all);
        m_previousSink = appLogger().setSink([this](const LogEntry& entry) { logged << entry.message + u'|' + entry.error; });
    }
    void TearDown() override
    {
        QStringList secrets = sentCodes;
        for (const AuthChange& change : changes) {
            if (change.session)
                secrets << change.session->accessToken << change.session->refreshToken;
        }
        for (const QString& line : logged) {
            for (const QString& secret : secrets)
                EXPECT_FALSE(!secret.isEmpty() && line.contains(secret)) << line.toStdString();
        }
        subscription.cancel();
        client.reset();
        appLogger().setSink(m_previousSink);
        appLogger().setFilter(m_previousFilter);
    }

    BackendConfig config() const
    {
        return BackendConfig{QUrl(fake.url()), kPublicKey, {{QByteArrayLiteral("X-Supabase-Client-Platform-Version"), QByteArrayLiteral("Windows")}},
                             true};
    }
    // Over `store` (the fixture's shared one when none), with the fixture's clock and launcher.
    BackendEnvironment environment(std::unique_ptr<SessionStore> store = nullptr,
                                   std::shared_ptr<ManualTimer::Record> timer = std::make_shared<ManualTimer::Record>())
    {
        BackendEnvironment made;
        made.sessionStore = store ? std::move(store) : std::make_unique<SharedStore>(kept);
        made.urlLauncher = &launcher;
        made.clock = [this] { return now; };
        made.refreshTimer = std::make_unique<ManualTimer>(std::move(timer));
        return made;
    }
    // A client over `store` (the fixture's shared one when none), restored and followed.
    void startClient(std::unique_ptr<SessionStore> store = nullptr)
    {
        subscription.cancel();
        client.reset();
        refreshTimer = std::make_shared<ManualTimer::Record>();
        client = std::make_unique<BackendClient>(config(), environment(std::move(store), refreshTimer));
        get(client->restoreSession(std::make_unique<ManualTimer>(std::make_shared<ManualTimer::Record>())));
        subscription = client->onAuthStateChange(&context, [this](const AuthChange& change) { changes.push_back(change); });
    }
    void signInByEmail(const QString& email = QStringLiteral("ada@example.test"))
    {
        ASSERT_EQ(failureOf(client->signInWithOtp(email, kRedirect)), QString());
        ASSERT_EQ(failureOf(client->verifyOtp(email, fake.lastEmailedCode())), QString());
    }
    std::vector<AuthChange::Kind> kinds() const
    {
        std::vector<AuthChange::Kind> all;
        for (const AuthChange& change : changes)
            all.push_back(change.kind);
        return all;
    }

    std::mutex m_sentMutex;  // the fake calls back from its own threads
    FakeBackend fake{FakeBackend::Options{kPublicKey, 3600, [this](const QString&, const QString& code, const QString& link) {
                                              std::lock_guard lock(m_sentMutex);
                                              sentCodes << code << QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("code"));
                                              sentLinks << link;
                                          }}};
    SecretSessionStore kept{std::make_shared<MemorySecretStore>()};
    RecordingLauncher launcher;
    RecordingNotifier notifier;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    std::shared_ptr<ManualTimer::Record> refreshTimer;
    QObject context;
    std::unique_ptr<BackendClient> client;
    StreamSubscription subscription;
    std::vector<AuthChange> changes;
    QStringList logged;
    QStringList sentCodes;  // e-mailed codes and the sign-in codes of their links
    QStringList sentLinks;

private:
    AppLogger::Sink m_previousSink;
    LogLevel m_previousFilter = LogLevel::off;
};

}  // namespace kaliro::frame::testing
