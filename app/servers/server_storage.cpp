/*
 * Saves and deletes servers and shared SSH keys, each of which is split between a database row and
 * a secret entry in secure storage. A server's row holds the storage key of its entry, while a
 * shared key's entry is found through its name. The operations run as asynchronous chains whose
 * order decides what remains when a step fails, and the two add paths undo their first half if the
 * second fails. After a server is saved, its country is looked up in the background and written to
 * the row separately.
 */
#include "app/servers/server_storage.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/secrets/secret_store.h"
#include "app/store/store_error.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace kaliro::servers {

namespace {

constexpr int kStorageKeyAttempts = 20;
// Compared with the store error's extended code to tell a duplicate key name from other insert
// failures.
constexpr int kUniqueConstraint = 2067;

// The failure as it is shown: a secure storage that cannot write says so in the
// user's language; every other failure keeps its text.
std::exception_ptr shownFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SecretStoreError&) {
        // This is a new exception object, whereas other failures come back as the same pointer;
        // addCommonKey relies on that difference.
        return std::make_exception_ptr(Error(noSecureStorageText()));
    } catch (...) {
        return error;
    }
}

void logDebug(const char* tag, const std::exception_ptr& error) { appLogger().log(LogLevel::debug, QLatin1String(tag), errorText(error)); }

// Gives 0 for anything that is not a store error, so it cannot match kUniqueConstraint.
int storeCode(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const store::StoreError& e) {
        return e.extendedCode();
    } catch (...) {
        return 0;
    }
}

}  // namespace

QString noSecureStorageText()
{
    return tr2(QStringLiteral("No secure storage is available to keep the login"), QStringLiteral("没有可用的安全存储来保存登录信息"));
}

// m_lastCountryUpdate starts out finished, so waiting on it before the first save ends at once.
ServerStorage::ServerStorage(store::DatabaseManagers managers, SecretStore& secrets, CountryLookup countryLookup, RandomNumber random,
                             QObject* parent)
    : QObject(parent), m_managers(managers), m_secrets(&secrets), m_countryLookup(std::move(countryLookup)), m_random(std::move(random)),
      m_lastCountryUpdate(doneFuture())
{
    // The bound is exclusive, so the default numbers run from 0 to 999999.
    if (!m_random)
        m_random = [] { return int(QRandomGenerator::system()->bounded(1000000)); };
}

// Draws a number, reads the entry under the resulting key, and calls itself again while that key
// is taken. Starting with 20 attempts, it tries at most 20 keys and throws when the twentieth is
// taken too. The key is only found free, not reserved.
QFuture<QString> ServerStorage::freeStorageKey(const QString& name, int attemptsLeft)
{
    const QString key = serverStorageKey(name, m_random());
    QPointer<ServerStorage> self(this);
    return flow(this, m_secrets->read(key))
        .then([self, key, name, attemptsLeft](std::optional<QString> existing) -> QFuture<QString> {
            if (!existing)
                return QtFuture::makeReadyFuture(key);
            if (attemptsLeft <= 1 || !self)
                throw Error(QStringLiteral("No free storage key for the server"));
            return self->freeStorageKey(name, attemptsLeft - 1);
        })
        .future();
}

// Finishes with the row's id. A new server gets a fresh storage key, its entry and then its row;
// an existing one keeps its storage key, even when renamed, and has both rewritten.
QFuture<qint64> ServerStorage::saveServer(ServerSaveInput input)
{
    QPointer<ServerStorage> self(this);
    SecretStore* secrets = m_secrets;
    store::DatabaseManagers managers = m_managers;
    Completer<qint64> done;

    if (!input.existing) {
        auto key = std::make_shared<QString>();
        // Shared by the steps and the failure handler. It turns true only once the write has
        // succeeded, so a failed key search or write leaves nothing to remove.
        auto entryWritten = std::make_shared<bool>(false);
        flow(this, freeStorageKey(input.name, kStorageKeyAttempts))
            .then([secrets, key, secret = input.secret](QString chosen) {
                *key = chosen;
                return secrets->write(chosen, QString::fromUtf8(serverAuthSecretJson(secret)));
            })
            .then([managers, key, entryWritten, input] {
                *entryWritten = true;
                // The row starts without a country; updateCountry fills it in once the id is
                // known.
                store::SshServersCompanion row;
                row.name = input.name;
                row.address = input.address;
                row.storageKey = *key;
                row.country = std::optional<QString>();
                row.authMethod = input.authMethod;
                return managers.sshServers().insert(row);
            })
            .then([self, done, address = input.address](qint64 id) {
                // The lookup is started but not awaited, so a slow or failing one does not hold up
                // or fail the save.
                if (self)
                    self->updateCountry(id, address);
                done.succeed(id);
            })
            .onFailure([secrets, key, entryWritten, done](const std::exception_ptr& error) {
                logDebug("save server error", error);
                // The removal runs with the application as its context instead of this object. The
                // caller gets the original failure without waiting for it, and a failed removal is
                // only logged.
                if (*entryWritten) {
                    // The row is missing: the entry would be kept for nothing.
                    whenFinished(secrets->remove(*key), QCoreApplication::instance(), [](Outcome<void> removed) {
                        if (!removed.ok())
                            logDebug("save server error", removed.error);
                    });
                }
                done.fail(shownFailure(error));
            });
        return done.future();
    }

    const store::SshServer existing = *input.existing;
    flow(this, secrets->read(existing.storageKey))
        .then([secrets, existing, input](std::optional<QString> storedText) mutable {
            ServerAuthSecret secret = input.secret;
            // An absent key counts as empty here. If the form loaded "A" and still holds "A" while
            // the entry now has "B", "B" is kept; if the user typed "C", "C" is written, even when
            // the address changes too.
            const bool fieldChanged = secret.pubKey.value_or(QString()) != input.loadedPubKey;
            if (!fieldChanged) {
                // A key learned while the form was open is kept.
                std::optional<QString> stored;
                if (storedText) {
                    // An entry that cannot be parsed counts as having no host key, so saving
                    // replaces it instead of failing.
                    try {
                        stored = parseServerAuthSecret(*storedText).pubKey;
                    } catch (const Error&) {
                        stored = std::nullopt;
                    }
                }
                secret.pubKey = stored;
                // A host key belongs to the machine at the old address. Keeping it would pin the
                // new address to the wrong key; without one, the next connection asks for approval
                // again.
                if (input.address != existing.address)
                    secret.pubKey = std::nullopt;
            }
            // The entry is written before the row, so if secure storage refuses, the row keeps its
            // old values.
            return secrets->write(existing.storageKey, QString::fromUtf8(serverAuthSecretJson(secret)));
        })
        .then([managers, existing, input] {
            return managers.sshServers().replace(existing.copyWith(input.name, input.address, input.authMethod));
        })
        .then([self, done, id = existing.id, address = input.address] {
            if (self)
                self->updateCountry(id, address);
            done.succeed(id);
        })
        .onFailure([done](const std::exception_ptr& error) {
            logDebug("save server error", error);
            done.fail(shownFailure(error));
        });
    return done.future();
}

// Best effort: a failure ends up in the debug log and leaves the row's country as it was. A lookup
// that succeeds without a result clears the country. Only the latest update is held in
// m_lastCountryUpdate.
void ServerStorage::updateCountry(qint64 id, const QString& address)
{
    if (!m_countryLookup)
        return;
    store::DatabaseManagers managers = m_managers;
    m_lastCountryUpdate =
        flow(this, m_countryLookup(address))
            .then([managers, id](std::optional<QString> country) {
                store::SshServersCompanion values;
                values.country = country;
                return managers.sshServers().byId(id).update(values);
            })
            .then([](qint64) {})
            .future()
            .onFailed([](const std::exception& e) {
                appLogger().log(LogLevel::debug, QStringLiteral("getCountryCode error"), QString::fromStdString(e.what()));
            });
}

// The entry goes first and the row only after that succeeded. If the removal fails, the row still
// holds the storage key, so the deletion can be tried again.
QFuture<void> ServerStorage::deleteServer(const store::SshServer& server)
{
    store::DatabaseManagers managers = m_managers;
    Completer<void> done;
    flow(this, m_secrets->remove(server.storageKey))
        .then([managers, id = server.id] { return managers.sshServers().removeById(id); })
        .then([done](qint64) { done.succeed(); })
        .onFailure([done](const std::exception_ptr& error) {
            logDebug("delete server error", error);
            done.fail(tr2(QStringLiteral("Delete failed"), QStringLiteral("删除失败")));
        });
    return done.future();
}

// The row is inserted before the entry is written because the entry's key comes from the name
// alone. A duplicate name thus fails at the insert, before it could overwrite the existing key's
// secret.
QFuture<void> ServerStorage::addCommonKey(const CommonSshKeyInput& input)
{
    store::DatabaseManagers managers = m_managers;
    SecretStore* secrets = m_secrets;
    auto rowId = std::make_shared<std::optional<qint64>>();
    Completer<void> done;
    store::CommonSshKeysCompanion row;
    row.name = input.name;
    row.remark = std::optional<QString>(input.remark);
    CommonSshKeySecret secret{input.sshKey, input.sshKeyPath, input.passphrase};
    flow(this, managers.commonSshKeys().insert(row))
        .then([secrets, rowId, secret, name = input.name](qint64 id) {
            *rowId = id;
            return secrets->write(commonSshKeyStorageKey(name), QString::fromUtf8(commonSshKeySecretJson(secret)));
        })
        .then([done] { done.succeed(); })
        .onFailure([managers, rowId, done](const std::exception_ptr& error) {
            logDebug("add common ssh key error", error);
            // A set id means the insert succeeded and the write failed, so the row is taken back.
            // Without an id the insert itself failed and there is nothing to undo.
            if (*rowId) {
                // Without its entry the row would name a key that cannot be used.
                whenFinished(managers.commonSshKeys().removeById(**rowId), QCoreApplication::instance(), [](Outcome<qint64> removed) {
                    if (!removed.ok())
                        logDebug("add common ssh key error", removed.error);
                });
                // shownFailure returns a different pointer only for a secure storage error, so
                // inequality identifies that case.
                const bool noStorage = shownFailure(error) != error;
                done.fail(noStorage ? noSecureStorageText()
                                    : tr2(QStringLiteral("Failed to add SSH key"), QStringLiteral("添加SSH密钥失败")));
                return;
            }
            if (storeCode(error) == kUniqueConstraint)
                done.fail(tr2(QStringLiteral("Failed to add SSH key because there is a key with the same name"),
                              QStringLiteral("添加SSH密钥失败，因为存在同名密钥")));
            else
                done.fail(tr2(QStringLiteral("Failed to add SSH key"), QStringLiteral("添加SSH密钥失败")));
        });
    return done.future();
}

// If removing the entry fails, the row is left in place. Once the entry is gone the deletion
// counts as done, and a failure to remove the row is only logged.
QFuture<void> ServerStorage::deleteCommonKey(const store::CommonSshKey& key)
{
    store::DatabaseManagers managers = m_managers;
    return flow(this, m_secrets->remove(commonSshKeyStorageKey(key.name)))
        .then([managers, id = key.id] {
            // The row goes without waiting: the key is unusable once its entry is gone.
            flow(QCoreApplication::instance(), managers.commonSshKeys().removeById(id)).onFailure([](const std::exception_ptr& error) {
                appLogger().log(LogLevel::debug, QStringLiteral("delete common ssh key error"), errorText(error));
            });
        })
        .future();
}

}  // namespace kaliro::servers
