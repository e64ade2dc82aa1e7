/*
 * Pins down the JSON text in which server logins and shared ssh keys are stored, the reading of
 * key files and the form of the storage keys. Writer and reader are held against the same literal
 * text, so a changed member name or order shows at once. The entry of a shared key is read by the
 * parser for server logins, so the two formats must agree on their member names. Malformed JSON
 * and unusable key files surface as Error.
 */
#include "app/servers/server_secrets.h"

#include "app/base/error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kaliro::servers::testing {
namespace {

TEST(ServerAuthSecret, WritesEveryKeyInOrderWithNullsForAbsentValues)
{
    struct Case {
        const char* name;
        ServerAuthSecret secret;
        const char* json;
    };
    ServerAuthSecret full;
    full.port = 2222;
    full.user = QStringLiteral("root");
    full.password = QStringLiteral("p\"w");
    full.sshPassword = QStringLiteral("carried");
    full.sshKey = QStringLiteral("-----BEGIN KEY-----\nabc\n");
    full.sshKeyPath = QStringLiteral("/k");
    // Present but empty, so it is written as "" and not as null. The round trip must keep the two
    // apart.
    full.passphrase = QString();
    full.pubKey = QStringLiteral("AAAA");
    // Text outside ASCII must be written as plain UTF-8 and not as escape sequences.
    full.globalSshKeyName = QStringLiteral("共享");
    const Case cases[] = {
        {"a new form's secret", ServerAuthSecret{},
         R"({"port":22,"user":"","password":null,"sshPassword":null,"sshKey":null,"sshKeyPath":null,"passphrase":null,"pubKey":null,"globalSshKeyName":null})"},
        {"every value, escaped where needed", full,
         "{\"port\":2222,\"user\":\"root\",\"password\":\"p\\\"w\",\"sshPassword\":\"carried\",\"sshKey\":\"-----BEGIN KEY-----\\nabc\\n\","
         "\"sshKeyPath\":\"/k\",\"passphrase\":\"\",\"pubKey\":\"AAAA\",\"globalSshKeyName\":\"共享\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QString::fromUtf8(serverAuthSecretJson(c.secret)), QString::fromUtf8(c.json));
        EXPECT_EQ(parseServerAuthSecret(QString::fromUtf8(c.json)), c.secret);
    }
}

TEST(ServerAuthSecret, ReadsMissingAndOddMembersAsTheirDefaults)
{
    struct Case {
        const char* json;
        int port;
        QString user;
        std::optional<QString> password;
    };
    // The port 2222.0 is a whole number and is read as 2222, but the text "2222" is not converted
    // and gives the default 22. A password of null means no value, while "" is a present, empty
    // password. Unknown members are skipped.
    const Case cases[] = {
        {R"({})", 22, QString(), std::nullopt},
        {R"({"port":2222.0,"user":"u"})", 2222, QStringLiteral("u"), std::nullopt},
        {R"({"port":"2222","user":7,"password":null})", 22, QString(), std::nullopt},
        {R"({"password":"","unknown":1})", 22, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ServerAuthSecret s = parseServerAuthSecret(QString::fromUtf8(c.json));
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.user, c.user);
        EXPECT_EQ(s.password, c.password);
    }
    // The tolerance covers members only. The text itself must be a JSON object, so an array throws
    // just as broken text does.
    EXPECT_THROW(parseServerAuthSecret(QStringLiteral("[1]")), Error);
    EXPECT_THROW(parseServerAuthSecret(QStringLiteral("not json")), Error);
}

TEST(CommonSshKeySecret, HoldsOnlyItsThreeKeysAndReadsBackThroughTheServerReader)
{
    // The empty path is written as "" and the absent passphrase as null, so that the server parser
    // can tell them apart again.
    const QByteArray json = commonSshKeySecretJson({QStringLiteral("KEY"), QString(), std::nullopt});
    EXPECT_EQ(json, QByteArray(R"({"sshKey":"KEY","sshKeyPath":"","passphrase":null})"));
    const ServerAuthSecret read = parseServerAuthSecret(QString::fromUtf8(json));
    EXPECT_EQ(read.sshKey, QStringLiteral("KEY"));
    EXPECT_EQ(read.sshKeyPath, QString());
    EXPECT_FALSE(read.passphrase);
}

TEST(KeyFile, RefusesAFileTooLargeToBeAKey)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("id"));
    const QString large = dir.filePath(QStringLiteral("big"));
    QFile f(small);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("key");
    f.close();
    QFile g(large);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // One byte over the limit tests the boundary itself, and resize reaches that size without
    // writing the data.
    ASSERT_TRUE(g.resize(kMaxKeyFileBytes + 1));
    g.close();
    EXPECT_EQ(readKeyFile(small), QByteArray("key"));
    // Caught by hand and not with EXPECT_THROW, because the text of the error is checked too.
    try {
        readKeyFile(large);
        ADD_FAILURE() << "a file over 1 MiB was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The file is too large to be a key"));
    }
    EXPECT_THROW(readKeyFile(dir.filePath(QStringLiteral("missing"))), Error);
}

// The form must not change: the entry of a shared key is found by building its storage key from
// the name again, so another form would no longer reach entries already stored.
TEST(StorageKeys, KeepTheirForm)
{
    EXPECT_EQ(serverStorageKey(QStringLiteral("tokyo"), 42), QStringLiteral("server_tokyo_42"));
    EXPECT_EQ(commonSshKeyStorageKey(QStringLiteral("work")), QStringLiteral("common_ssh_key_work"));
}

}  // namespace
}  // namespace kaliro::servers::testing
