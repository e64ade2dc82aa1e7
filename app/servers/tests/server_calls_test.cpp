/*
 * Runs the calls that turn a stored login into the ssh configuration for the core, and the
 * restart, shutdown and deploy actions that carry it. The tests seed a secret store, make a call
 * against scripted doubles for the core and the user's approval, and then read what those doubles
 * recorded. A login must be in the store before the call, because the build finds it by the row's
 * storage key. A host key learned during a build goes back into the same entry, so the tests read
 * the store again afterwards.
 */
#include "app/servers/tests/servers_fixture.h"

#include <QTemporaryDir>

namespace kaliro::servers::testing {
namespace {

using store::AuthMethod;

// The doubles must stay above calls: members are built in declaration order and destroyed in
// reverse, so calls starts with finished doubles and is gone before them.
struct CallsFixture {
    FlakySecretStore secrets;
    ScriptedCore core;
    RecordingApproval approval;
    ServerCalls calls{core, secrets, &approval};

    // Writes the secret as JSON text, the form that stored() parses, so a test can compare single
    // fields before and after a call.
    void keep(const QString& key, const ServerAuthSecret& s) { secrets.put(key, QString::fromUtf8(serverAuthSecretJson(s))); }
    // An entry must exist under the key, since the result of peek is dereferenced unchecked.
    ServerAuthSecret stored(const QString& key) { return parseServerAuthSecret(*secrets.peek(key)); }
    // A password server whose host key is known.
    store::SshServer knownServer(ServerAuthSecret s)
    {
        // With a host key in the entry a build has nothing to ask. The text must be valid Base64,
        // and AAAA is: it decodes to three zero bytes.
        s.pubKey = QStringLiteral("AAAA");
        const store::SshServer server = serverRow(store::AuthMethod::password);
        keep(server.storageKey, s);
        return server;
    }
};

// Has no host key, so a build on it alone must ask the core and the user. The port is 2200 and not
// the default 22, which shows that the stored port is the one sent.
ServerAuthSecret login()
{
    ServerAuthSecret s;
    s.port = 2200;
    s.user = QStringLiteral("admin");
    s.password = QStringLiteral("sudo-pw");
    return s;
}

// Crosses the places an ssh key can come from with the states of the stored host key. A case
// checks either the failure text or the whole configuration.
TEST(BuildServerSshConfig, TakesTheKeyFromItsSourceAndTheHostKeyFromTheEntryOrTheUser)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("id_ed25519"));
    {
        // The block ends the life of the file object, which flushes and closes it, so a build
        // later reads all of FILE-KEY from disk.
        QFile f(keyFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("FILE-KEY");
    }
    const QByteArray knownKey("known host key");
    // empty is a host key that is present but has no characters, absent is no value at all. They
    // are stored differently, as "" and null, but both must lead to learning the key.
    enum class Host { stored, empty, absent };
    struct Case {
        const char* name;
        AuthMethod method;
        std::function<void(ServerAuthSecret&, CallsFixture&)> source;
        Host host;
        bool accept;
        // Expected: the key bytes and passphrase sent, the host key, or the failure.
        std::optional<QByteArray> key;
        std::optional<QString> passphrase;
        // Empty means the build must succeed. Otherwise the key and passphrase of the case are not
        // looked at.
        QString failure;
    };
    const auto none = [](ServerAuthSecret&, CallsFixture&) {};
    // Also names a shared key that has no entry. Looking it up would fail, so the case passes only
    // if the pasted key wins first.
    const auto pasted = [](ServerAuthSecret& s, CallsFixture&) {
        s.sshKey = QStringLiteral("PASTED");
        s.passphrase = QStringLiteral("own-pass");
        s.globalSshKeyName = QStringLiteral("ignored");
    };
    // A QString() assigned to the optional makes it present and empty, not absent. The path is one
    // the test never creates, so falling through to it would not give the expected empty key.
    const auto emptyPasted = [](ServerAuthSecret& s, CallsFixture&) {
        s.sshKey = QString();
        s.sshKeyPath = QStringLiteral("/never/read");
    };
    const auto fromFile = [keyFile](ServerAuthSecret& s, CallsFixture&) { s.sshKeyPath = keyFile; };
    // Both the server and the shared entry have a passphrase. The expected shared-pass shows that
    // the passphrase comes from the same place as the key.
    const auto shared = [](ServerAuthSecret& s, CallsFixture& f) {
        s.passphrase = QStringLiteral("server-pass");
        s.globalSshKeyName = QStringLiteral("team");
        f.secrets.put(commonSshKeyStorageKey(QStringLiteral("team")),
                      QString::fromUtf8(commonSshKeySecretJson({QStringLiteral("SHARED"), std::nullopt, QStringLiteral("shared-pass")})));
    };
    // The shared entry holds only a path, so the build takes two steps: from the name to the
    // entry, then from the entry to the file.
    const auto sharedFile = [keyFile](ServerAuthSecret& s, CallsFixture& f) {
        s.globalSshKeyName = QStringLiteral("team");
        f.secrets.put(commonSshKeyStorageKey(QStringLiteral("team")),
                      QString::fromUtf8(commonSshKeySecretJson({std::nullopt, keyFile, std::nullopt})));
    };
    const auto sharedMissing = [](ServerAuthSecret& s, CallsFixture&) { s.globalSshKeyName = QStringLiteral("gone"); };
    // This entry exists but has neither key nor path, which must give another failure than the
    // missing entry of sharedMissing.
    const auto sharedEmpty = [](ServerAuthSecret& s, CallsFixture& f) {
        s.globalSshKeyName = QStringLiteral("hollow");
        f.secrets.put(commonSshKeyStorageKey(QStringLiteral("hollow")), QString::fromUtf8(commonSshKeySecretJson({})));
    };
    const auto noName = [](ServerAuthSecret&, CallsFixture&) {};
    // In the first case the pasted key is dropped because the login uses a password, yet own-pass
    // is still sent as the passphrase.
    const Case cases[] = {
        {"password login ignores any key", AuthMethod::password, pasted, Host::stored, true, std::nullopt, QStringLiteral("own-pass"), {}},
        {"pasted key", AuthMethod::sshKey, pasted, Host::stored, true, QByteArray("PASTED"), QStringLiteral("own-pass"), {}},
        {"an empty pasted key still counts", AuthMethod::sshKey, emptyPasted, Host::stored, true, QByteArray(""), std::nullopt, {}},
        {"key file", AuthMethod::sshKey, fromFile, Host::stored, true, QByteArray("FILE-KEY"), std::nullopt, {}},
        {"shared key and its own passphrase",
         AuthMethod::sshKey,
         shared,
         Host::stored,
         true,
         QByteArray("SHARED"),
         QStringLiteral("shared-pass"),
         {}},
        {"shared key from a file", AuthMethod::sshKey, sharedFile, Host::stored, true, QByteArray("FILE-KEY"), std::nullopt, {}},
        {"shared key gone", AuthMethod::sshKey, sharedMissing, Host::stored, true, {}, {}, QStringLiteral("Common ssh key not found")},
        {"no shared key named", AuthMethod::sshKey, noName, Host::stored, true, {}, {}, QStringLiteral("Common ssh key not found")},
        {"shared key without key", AuthMethod::sshKey, sharedEmpty, Host::stored, true, {}, {}, QStringLiteral("invalid common ssh key")},
        {"empty host key is learned", AuthMethod::password, none, Host::empty, true, std::nullopt, std::nullopt, {}},
        {"absent host key is learned", AuthMethod::password, none, Host::absent, true, std::nullopt, std::nullopt, {}},
        {"declined host key", AuthMethod::password, none, Host::absent, false, {}, {}, QStringLiteral("Host key not accepted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps recorded questions and stored entries from reaching
        // the next one.
        CallsFixture f;
        f.approval.accept = c.accept;
        ServerAuthSecret s = login();
        // The order matters: the source edits s, then the host key is set, and only then is s
        // kept, because the build reads the store and not s.
        c.source(s, f);
        // The store holds the host key as Base64, while the configuration carries the raw bytes.
        // For Host::absent neither branch runs and pubKey stays without a value.
        if (c.host == Host::stored)
            s.pubKey = QString::fromLatin1(knownKey.toBase64());
        else if (c.host == Host::empty)
            s.pubKey = QString();
        const store::SshServer server = serverRow(c.method);
        f.keep(server.storageKey, s);

        const QFuture<zuel::api::ServerSshConfig> built = f.calls.buildServerSshConfig(server);
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(failureOf(built), c.failure);
            // In the declined case both sides have no value, which shows that a refused host key
            // was not written.
            EXPECT_EQ(f.stored(server.storageKey).pubKey, s.pubKey) << "a failed build keeps the entry";
            continue;
        }
        const zuel::api::ServerSshConfig config = get(built);
        EXPECT_EQ(config.address(), "203.0.113.5");
        EXPECT_EQ(config.port(), 2200u);
        EXPECT_EQ(config.username(), "admin");
        EXPECT_EQ(config.sudopassword(), "sudo-pw");
        // Even when the key comes from a file, the core gets its bytes and not its path.
        EXPECT_TRUE(config.sshkeypath().empty());
        // A case without a key and a case with an empty key look the same here, as both expect an
        // empty field.
        EXPECT_EQ(QByteArray::fromStdString(config.sshkey()), c.key.value_or(QByteArray()));
        if (c.passphrase)
            EXPECT_EQ(QString::fromStdString(config.sshkeypassphrase()), *c.passphrase);
        else
            EXPECT_TRUE(config.sshkeypassphrase().empty());
        if (c.host == Host::stored) {
            EXPECT_EQ(QByteArray::fromStdString(config.serverpubkey()), knownKey);
            // A known host key must cost neither a request to the core nor a question to the user.
            EXPECT_TRUE(f.core.keyRequests.isEmpty());
            EXPECT_TRUE(f.approval.questions.isEmpty());
        } else {
            EXPECT_EQ(QByteArray::fromStdString(config.serverpubkey()), f.core.hostKey);
            // The learned key is kept as Base64, so a later build can take it from the entry.
            EXPECT_EQ(f.stored(server.storageKey).pubKey, QString::fromLatin1(f.core.hostKey.toBase64()));
            ASSERT_EQ(f.approval.questions.size(), 1);
            EXPECT_EQ(f.approval.questions.front(), QStringLiteral("203.0.113.5 ") + hostKeyFingerprint(f.core.hostKey));
        }
    }
}

// The probe goes out before the user has accepted the host, so it may carry address, port and user
// name but no secret. The entry holds a password, a private key and a passphrase so that a leak of
// one of them would show.
TEST(BuildServerSshConfig, AsksForTheHostKeyWithoutAnySecret)
{
    CallsFixture f;
    ServerAuthSecret s = login();
    s.sshKey = QStringLiteral("PRIVATE");
    s.passphrase = QStringLiteral("phrase");
    const store::SshServer server = serverRow(AuthMethod::sshKey);
    f.keep(server.storageKey, s);
    get(f.calls.buildServerSshConfig(server));
    ASSERT_EQ(f.core.keyRequests.size(), 1);
    const zuel::api::ServerSshConfig& probe = f.core.keyRequests.front().sshconfig();
    EXPECT_EQ(probe.address(), "203.0.113.5");
    EXPECT_EQ(probe.port(), 2200u);
    EXPECT_EQ(probe.username(), "admin");
    EXPECT_TRUE(probe.sudopassword().empty());
    EXPECT_TRUE(probe.sshkey().empty());
    EXPECT_TRUE(probe.sshkeypassphrase().empty());
    EXPECT_TRUE(probe.serverpubkey().empty());
}

TEST(BuildServerSshConfig, AsksOncePerServerWhileTheQuestionIsOpen)
{
    CallsFixture f;
    // Holds the answer back until succeed(true) below, so that the second build starts while the
    // first question is still open.
    f.approval.pending.emplace();
    const store::SshServer server = serverRow(AuthMethod::password);
    f.keep(server.storageKey, login());
    const auto first = f.calls.buildServerSshConfig(server);
    const auto second = f.calls.buildServerSshConfig(server);
    ASSERT_TRUE(testenv::waitUntil([&] { return f.approval.questions.size() == 1; }));
    // The wait above returns at the first question. This condition is never true, so the test
    // spends 50 ms here and a second question that comes late still gets counted.
    testenv::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(f.approval.questions.size(), 1);
    f.approval.pending->succeed(true);
    EXPECT_EQ(get(first).serverpubkey(), f.core.hostKey.toStdString());
    EXPECT_EQ(get(second).serverpubkey(), f.core.hostKey.toStdString());
}

// A yes from the user is not enough, the key must also be kept. After the refused write the entry
// still has no host key, so the next build asks again and the count reaches two.
TEST(BuildServerSshConfig, FailsWhenTheAcceptedKeyCannotBeStoredAndAsksAgainNextTime)
{
    CallsFixture f;
    const store::SshServer server = serverRow(AuthMethod::password);
    f.keep(server.storageKey, login());
    f.secrets.failWrites = true;
    EXPECT_TRUE(failureOf(f.calls.buildServerSshConfig(server)).startsWith(QStringLiteral("The secure storage cannot keep")));
    f.secrets.failWrites = false;
    get(f.calls.buildServerSshConfig(server));
    EXPECT_EQ(f.approval.questions.size(), 2);
}

TEST(BuildServerSshConfig, ReportsAMissingEntryAndABrokenStoredKey)
{
    CallsFixture f;
    const store::SshServer server = serverRow(AuthMethod::password);
    // The same missing entry has two texts, one for a build and one for a plain read.
    EXPECT_EQ(failureOf(f.calls.buildServerSshConfig(server)), QStringLiteral("Auth secret not found"));
    EXPECT_EQ(failureOf(f.calls.readServerAuthSecret(server)), QStringLiteral("Storage not found"));
    ServerAuthSecret s = login();
    // The star is outside the Base64 alphabet. Qt's default decoding skips such characters and
    // would yield a wrong key, so the build has to decode strictly.
    s.pubKey = QStringLiteral("not*base64");
    f.keep(server.storageKey, s);
    EXPECT_EQ(failureOf(f.calls.buildServerSshConfig(server)), QStringLiteral("The stored host key is not valid Base64"));
}

// A digest of 32 bytes takes 43 Base64 characters and one = of padding. The expected text has just
// the 43.
TEST(HostKeyFingerprint, IsSha256InUnpaddedBase64)
{
    // The SHA-256 of the empty text.
    EXPECT_EQ(hostKeyFingerprint(QByteArray()), QStringLiteral("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU"));
}

TEST(ServerCalls, SendTheActionsAndFailWhenTheCoreIsNeverReady)
{
    CallsFixture f;
    const store::SshServer server = f.knownServer(login());
    get(f.calls.restartServer(server));
    get(f.calls.shutdownServer(server));
    ASSERT_EQ(f.core.actionRequests.size(), 2);
    EXPECT_EQ(f.core.actionRequests[0].action(), zuel::api::ACTION_RESTART);
    EXPECT_EQ(f.core.actionRequests[1].action(), zuel::api::ACTION_SHUTDOWN);
    EXPECT_EQ(f.core.actionRequests[1].sshconfig().username(), "admin");

    // Scripts one failing reply; its text must reach the caller unchanged.
    f.core.actionReplies.push_back({std::nullopt, QStringLiteral("ssh: handshake failed")});
    EXPECT_EQ(failureOf(f.calls.restartServer(server)), QStringLiteral("ssh: handshake failed"));

    f.core.readyNow = false;
    // A short limit lets the two calls below give up after 20 ms.
    f.calls.setReadyTimeout(std::chrono::milliseconds(20));
    EXPECT_EQ(failureOf(f.calls.shutdownServer(server)), QStringLiteral("Core is not ready"));
    EXPECT_EQ(failureOf(f.calls.generateCert(QStringLiteral("a.com"))), QStringLiteral("Core is not ready"));
    // The three are the restart, the shutdown and the restart that failed. The shutdown tried
    // while the core was not ready must not have reached it.
    EXPECT_EQ(f.core.actionRequests.size(), 3);
}

// A missing hysteria configuration arrives as an empty field and missing files as an empty map.
// The second deploy gives both, which shows that each file travels under its path.
TEST(ServerCalls, DeploySendsHysteriaAndFilesOnlyWhenGiven)
{
    CallsFixture f;
    const store::SshServer server = f.knownServer(login());
    get(f.calls.deploy(server, "xray", std::nullopt, {}));
    get(f.calls.deploy(server, "xray", QByteArray("hy"), {{QStringLiteral("/a"), "A"}}));
    ASSERT_EQ(f.core.deployRequests.size(), 2);
    EXPECT_TRUE(f.core.deployRequests[0].hysteriaconfig().empty());
    EXPECT_TRUE(f.core.deployRequests[0].files().empty());
    EXPECT_EQ(f.core.deployRequests[1].hysteriaconfig(), "hy");
    EXPECT_EQ(f.core.deployRequests[1].files().at("/a"), "A");
}

}  // namespace
}  // namespace kaliro::servers::testing
