/*
 * Exercises saving and deleting of servers and shared ssh keys, each of which is split between a
 * database row and an entry in the secret store. The tests script the drawn numbers and the
 * country lookup, make the secret store or a table refuse, and then read both halves back. A
 * failed add must leave neither half, and a failed delete must keep the row. The country is filled
 * in by a separate update after the save, so tests that check it wait for that update first.
 */
#include "app/servers/server_storage.h"
#include "app/servers/tests/servers_fixture.h"

namespace kaliro::servers::testing {
namespace {

using store::AuthMethod;

class ServerStorageTest : public ServersStoreTest {
public:
    FlakySecretStore secrets;
    // Numbers for new storage keys. The repeated 7 makes a taken key come up twice before 8 is
    // drawn.
    std::deque<int> numbers{7, 7, 8};
    int drawnAfterScript = 0;
    // The lookup reads this when it is called, so a test can change the answer after the storage
    // has been built.
    std::optional<QString> country = QStringLiteral("JP");
    QStringList lookedUp;

    ServerStorage& storage()
    {
        if (!m_storage) {
            m_storage = std::make_unique<ServerStorage>(
                managers(), secrets,
                [this](const QString& address) {
                    lookedUp.append(address);
                    return QtFuture::makeReadyFuture(country);
                },
                [this] {
                    // After the script runs out the draws go on with 100, 101 and so on, so
                    // further servers still get numbers of their own.
                    if (numbers.empty())
                        return 100 + drawnAfterScript++;
                    const int n = numbers.front();
                    numbers.pop_front();
                    return n;
                });
        }
        return *m_storage;
    }
    QList<store::SshServer> servers() { return get(managers().sshServers().getAll()); }
    QList<store::CommonSshKey> keys() { return get(managers().commonSshKeys().getAll()); }
    // Leaves existing unset, which makes saveServer add a server; setting it turns the same input
    // into an edit.
    ServerSaveInput newServer(const QString& name)
    {
        ServerSaveInput in;
        in.name = name;
        in.address = QStringLiteral("198.51.100.7");
        in.authMethod = AuthMethod::sshKey;
        in.secret.user = QStringLiteral("root");
        in.secret.sshKey = QStringLiteral("KEY");
        return in;
    }
    // SQLite runs the trigger before an insert and aborts with the text refused. The trigger's
    // name is fixed, so it has to be dropped before this can be called again on the same database.
    void failInsertsInto(const char* table)
    {
        execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(QLatin1String(table)));
    }
    void failUpdatesOf(const char* table)
    {
        execute(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(QLatin1String(table)));
        execute(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(QLatin1String(table)));
    }

private:
    // Declared last and so destroyed first, while the secret store and the fields its lambdas use
    // are still alive.
    std::unique_ptr<ServerStorage> m_storage;
};

TEST_F(ServerStorageTest, AddingAServerWritesTheEntryThenTheRowAndItsCountry)
{
    secrets.put(QStringLiteral("server_tokyo_7"), QStringLiteral("{}"));  // taken: drawn again
    const qint64 id = get(storage().saveServer(newServer(QStringLiteral("tokyo"))));
    get(storage().lastCountryUpdate());
    const QList<store::SshServer> rows = servers();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, id);
    // The draws were 7, 7 and 8. Both sevens hit the entry placed above, which must stay as it
    // was.
    EXPECT_EQ(rows[0].storageKey, QStringLiteral("server_tokyo_8"));
    EXPECT_EQ(rows[0].authMethod, AuthMethod::sshKey);
    EXPECT_EQ(rows[0].country, QStringLiteral("JP"));
    EXPECT_EQ(lookedUp, QStringList{QStringLiteral("198.51.100.7")});
    EXPECT_EQ(parseServerAuthSecret(*secrets.peek(QStringLiteral("server_tokyo_8"))).sshKey, QStringLiteral("KEY"));
    EXPECT_EQ(*secrets.peek(QStringLiteral("server_tokyo_7")), QStringLiteral("{}"));
}

TEST_F(ServerStorageTest, FailedStepsLeaveNeitherRowNorEntryBehind)
{
    struct Case {
        const char* name;
        std::function<void(ServerStorageTest&)> inject;
        QString failure;
    };
    // When the row is refused, the entry has already been written, so the save must take it back.
    const Case cases[] = {
        {"no secret service", [](ServerStorageTest& t) { t.secrets.failWrites = true; },
         QStringLiteral("No secure storage is available to keep the login")},
        {"the row refused", [](ServerStorageTest& t) { t.failInsertsInto("ssh_servers"); }, QStringLiteral("refused")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerStorageTest& t = *this;
        // Undoes what the case before injected; otherwise a later case could fail for the earlier
        // reason.
        execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        secrets.failWrites = false;
        c.inject(t);
        EXPECT_TRUE(failureOf(storage().saveServer(newServer(QStringLiteral("osaka")))).contains(c.failure));
        EXPECT_TRUE(servers().isEmpty());
        // Checks each key that was written during the test, since the number in a key depends on
        // the draws.
        for (const QString& key : secrets.writes)
            EXPECT_FALSE(secrets.peek(key)) << key.toStdString() << " stayed";
        // A server that was not saved must not cause a country lookup.
        EXPECT_TRUE(lookedUp.isEmpty());
    }
}

TEST_F(ServerStorageTest, EditingKeepsOrClearsTheHostKeyByWhatChanged)
{
    struct Case {
        const char* name;
        QString address;  // the edit's address
        QString field;  // the host-key field as saved
        // A host key that reaches the entry after the form was loaded. When it is set, the server
        // is first added without a host key.
        std::optional<QString> learnedMeanwhile;
        std::optional<QString> kept;
    };
    const QString oldAddress = QStringLiteral("198.51.100.7");
    // A field equal to the loaded text counts as untouched: it gives way to what the store holds
    // now, or is dropped when the address changes, because the key belonged to the old host. A
    // changed field wins in either case. For example, with loaded and field both empty and LEARNED
    // in the store, LEARNED stays.
    const Case cases[] = {
        {"name only", oldAddress, QStringLiteral("LOADED"), std::nullopt, QStringLiteral("LOADED")},
        {"key learned while the form was open", oldAddress, QString(), QStringLiteral("LEARNED"), QStringLiteral("LEARNED")},
        {"address changed", QStringLiteral("example.org"), QStringLiteral("LOADED"), std::nullopt, std::nullopt},
        {"address and host key changed together", QStringLiteral("example.org"), QStringLiteral("TYPED"), std::nullopt,
         QStringLiteral("TYPED")},
        {"host key typed", oldAddress, QStringLiteral("TYPED"), std::nullopt, QStringLiteral("TYPED")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSaveInput add = newServer(QStringLiteral("edit"));
        add.secret.pubKey = c.learnedMeanwhile ? std::nullopt : std::optional(QStringLiteral("LOADED"));
        const qint64 id = get(storage().saveServer(add));
        get(storage().lastCountryUpdate());
        // Rows of earlier cases remain in the table, so the row is fetched by its id.
        store::SshServer row = get(managers().sshServers().byId(id).getOne());
        const QString loaded = add.secret.pubKey.value_or(QString());
        if (c.learnedMeanwhile) {
            ServerAuthSecret learned = add.secret;
            learned.pubKey = c.learnedMeanwhile;
            // Writes past the storage object, as a build that learns the host key during the edit
            // would change the entry.
            secrets.put(row.storageKey, QString::fromUtf8(serverAuthSecretJson(learned)));
        }

        ServerSaveInput edit;
        edit.existing = row;
        edit.name = QStringLiteral("renamed");
        edit.address = c.address;
        edit.authMethod = AuthMethod::password;
        edit.secret = add.secret;
        edit.secret.pubKey = c.field;
        // Tells the save what the form showed at first, so it can separate an untouched field from
        // a typed one. An absent key counts as empty text here.
        edit.loadedPubKey = loaded;
        // The edit's lookup now finds nothing, so the JP set by the add must be cleared. The last
        // line of the loop restores JP for the next add.
        country = std::nullopt;
        EXPECT_EQ(get(storage().saveServer(edit)), id);
        get(storage().lastCountryUpdate());
        const store::SshServer after = get(managers().sshServers().byId(id).getOne());
        EXPECT_EQ(after.name, QStringLiteral("renamed"));
        EXPECT_EQ(after.address, c.address);
        // The storage key keeps the old name after a rename, so the entry is still found.
        EXPECT_EQ(after.storageKey, row.storageKey);
        EXPECT_EQ(after.authMethod, AuthMethod::password);
        EXPECT_FALSE(after.country) << "an address the core cannot place clears the country";
        EXPECT_EQ(parseServerAuthSecret(*secrets.peek(row.storageKey)).pubKey, c.kept);
        country = QStringLiteral("JP");
    }
}

TEST_F(ServerStorageTest, EditingAServerWhoseEntryIsGoneWritesANewOneUnderTheOldKey)
{
    const qint64 id = get(storage().saveServer(newServer(QStringLiteral("lost"))));
    const store::SshServer row = get(managers().sshServers().byId(id).getOne());
    get(secrets.memory.remove(row.storageKey));
    // The row exists but its entry is gone. The save must write the entry anew and not fail for
    // want of an old one; port 2022 shows that it holds the new input.
    ServerSaveInput edit = newServer(QStringLiteral("lost"));
    edit.existing = row;
    edit.secret.port = 2022;
    get(storage().saveServer(edit));
    EXPECT_EQ(parseServerAuthSecret(*secrets.peek(row.storageKey)).port, 2022);
}

TEST_F(ServerStorageTest, DeletingRemovesEntryAndRowOrSaysItFailed)
{
    const qint64 id = get(storage().saveServer(newServer(QStringLiteral("gone"))));
    const store::SshServer row = get(managers().sshServers().byId(id).getOne());
    // If the entry cannot be removed, the row must stay: it holds the storage key, and the second
    // delete needs it to find the entry.
    secrets.failRemoves = true;
    EXPECT_EQ(failureOf(storage().deleteServer(row)), QStringLiteral("Delete failed"));
    EXPECT_EQ(servers().size(), 1);
    secrets.failRemoves = false;
    get(storage().deleteServer(row));
    EXPECT_TRUE(servers().isEmpty());
    EXPECT_FALSE(secrets.peek(row.storageKey));
}

TEST_F(ServerStorageTest, AddingSharedKeysReportsCollisionsAndUndoesAHalfAdd)
{
    const CommonSshKeyInput team{QStringLiteral("team"), QString(), QStringLiteral("KEY"), QString(), QStringLiteral("pp")};
    get(storage().addCommonKey(team));
    ASSERT_EQ(keys().size(), 1);
    EXPECT_EQ(*secrets.peek(QStringLiteral("common_ssh_key_team")),
              QStringLiteral(R"({"sshKey":"KEY","sshKeyPath":"","passphrase":"pp"})"));

    struct Case {
        const char* name;
        CommonSshKeyInput input;
        std::function<void(ServerStorageTest&)> inject;
        QString failure;
    };
    // The first case meets the entry of the existing key, which neither the failed add nor its
    // undo may touch; this is checked after the loop. The case with the trigger comes last because
    // the loop resets failWrites but never drops the trigger.
    const Case cases[] = {
        {"same name (2067)", team, [](ServerStorageTest&) {},
         QStringLiteral("Failed to add SSH key because there is a key with the same name")},
        {"no secret service",
         {QStringLiteral("other"), {}, QStringLiteral("K"), {}, {}},
         [](ServerStorageTest& t) { t.secrets.failWrites = true; },
         QStringLiteral("No secure storage is available to keep the login")},
        {"another store failure",
         {QStringLiteral("third"), {}, QStringLiteral("K"), {}, {}},
         [](ServerStorageTest& t) { t.failInsertsInto("common_ssh_keys"); },
         QStringLiteral("Failed to add SSH key")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerStorageTest& t = *this;
        c.inject(t);
        EXPECT_EQ(failureOf(storage().addCommonKey(c.input)), c.failure);
        // Waits for the count instead of reading it once, which leaves room for an undo that ends
        // after the failure was reported.
        ASSERT_TRUE(testenv::waitUntil([&] { return keys().size() == 1; }));
        EXPECT_EQ(keys().front().name, QStringLiteral("team"));
        secrets.failWrites = false;
    }
    EXPECT_EQ(*secrets.peek(QStringLiteral("common_ssh_key_team")),
              QStringLiteral(R"({"sshKey":"KEY","sshKeyPath":"","passphrase":"pp"})"));

    get(storage().deleteCommonKey(keys().front()));
    EXPECT_TRUE(testenv::waitUntil([&] { return keys().isEmpty(); }));
    EXPECT_FALSE(secrets.peek(QStringLiteral("common_ssh_key_team")));
}

}  // namespace
}  // namespace kaliro::servers::testing
