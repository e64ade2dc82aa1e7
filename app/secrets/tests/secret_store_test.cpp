// The secure storage's two forms behave alike (the QtKeychain form only where a secret
// service answers), and without a secret service a write fails and keeps nothing.
#include "app/base/futures.h"
#include "app/secrets/keychain_secret_store.h"
#include "app/secrets/memory_secret_store.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>

namespace kaliro {
namespace {

using testenv::failureOf;
using testenv::get;

struct SecretStoreForm {
    const char* name;
    std::function<std::unique_ptr<SecretStore>()> make;
};

class SecretStoreTest : public ::testing::TestWithParam<SecretStoreForm> {};

// Where a secret service answers, the program's store runs the same steps; its
// entries go under a service of their own that the test empties again.
std::unique_ptr<SecretStore> keychainOfThisDesktop()
{
    return std::make_unique<KeychainSecretStore>(SecureStorageOptions{QStringLiteral("Kaliro test ") + QUuid::createUuid().toString()});
}

TEST_P(SecretStoreTest, KeepsReplacesAndForgetsTexts)
{
    const std::unique_ptr<SecretStore> store = GetParam().make();
    const QString key = QStringLiteral("server/7");
    const QString probe = failureOf(store->write(key, QStringLiteral("first")));
    if (!probe.isEmpty() && std::string(GetParam().name) == "keychain")
        GTEST_SKIP() << "no secret service on this desktop: " << probe.toStdString();
    ASSERT_EQ(probe, QString());

    struct Step {
        const char* what;
        std::function<QFuture<void>()> change;
        std::optional<QString> then;
    };
    const QString json = QStringLiteral(R"({"password":"pä ss\n","key":"-----BEGIN…"})");
    const std::vector<Step> steps{
        {"written", [] { return doneFuture(); }, QStringLiteral("first")},
        {"overwritten", [&] { return store->write(key, json); }, json},
        {"emptied", [&] { return store->write(key, QString()); }, QString()},
        {"removed", [&] { return store->remove(key); }, std::nullopt},
        {"removed twice", [&] { return store->remove(key); }, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(failureOf(step.change()), QString());
        EXPECT_EQ(get(store->read(key)), step.then);
    }
    EXPECT_EQ(get(store->read(QStringLiteral("never written"))), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Forms, SecretStoreTest,
                         ::testing::Values(SecretStoreForm{"memory", [] { return std::make_unique<MemorySecretStore>(); }},
                                           SecretStoreForm{"keychain", keychainOfThisDesktop}),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr char kWithoutServiceVariable[] = "KALIRO_SECRETS_WITHOUT_SERVICE";

// Run in a child process whose session bus leads nowhere: the write fails with a
// message that names the key, and nothing can be read back.
void writeWithoutService()
{
    KeychainSecretStore store{SecureStorageOptions{}};
    const QString failure = failureOf(store.write(QStringLiteral("server/7"), QStringLiteral("secret")));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The secure storage cannot keep \"server/7\": "))) << failure.toStdString();
    EXPECT_GT(failure.size(), QStringLiteral("The secure storage cannot keep \"server/7\": ").size()) << "the reason is missing";
    EXPECT_FALSE(failure.endsWith(QStringLiteral("Unknown error"))) << "a reason the user can act on: " << failure.toStdString();
    try {
        EXPECT_EQ(get(store.read(QStringLiteral("server/7"))), std::nullopt);
    } catch (const SecretStoreError& error) {
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("The secure storage cannot read \"server/7\": "))) << error.text().toStdString();
    }
}

TEST(KeychainSecretStoreTest, WithoutASecretServiceAWriteFailsClearlyAndKeepsNothing)
{
    if (qEnvironmentVariableIsSet(kWithoutServiceVariable)) {
        writeWithoutService();
        return;
    }
    // A child process, so that no session bus this process may already use answers,
    // whatever desktop the tests run on; its home must stay empty (no plain-text file).
    QTemporaryDir home;
    QTemporaryDir cache;
    ASSERT_TRUE(home.isValid() && cache.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kWithoutServiceVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + cache.filePath(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), cache.path());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION"})
        environment.remove(QLatin1String(name));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

    QDirIterator kept(home.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    EXPECT_FALSE(kept.hasNext()) << "written without a secret service: " << kept.next().toStdString();
}

}  // namespace
}  // namespace kaliro
