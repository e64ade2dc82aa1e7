#pragma once

#include "app/servers/server_secrets.h"
#include "app/store/dao/database_managers.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace kaliro {
class SecretStore;
}

namespace kaliro::servers {

// What the server form hands to Save.
struct ServerSaveInput {
    // None for a new server.
    std::optional<store::SshServer> existing;
    QString name;
    QString address;
    store::AuthMethod authMethod = store::AuthMethod::password;
    // The edited entry; its pubKey is the host-key field's text.
    ServerAuthSecret secret;
    // The host-key field's text as the form loaded it ("" for a new server).
    QString loadedPubKey;
};

// The storage steps of servers and shared keys: rows in the store, logins in the
// secure storage, never a secret in a row or a log line. UI thread.
class ServerStorage : public QObject {
    Q_OBJECT
public:
    // A whole number 0..999999 for a new server's storage key.
    using RandomNumber = std::function<int()>;
    // The country of an address, none when unknown (lookupCountryCode in the program).
    using CountryLookup = std::function<QFuture<std::optional<QString>>(const QString& address)>;

    // `random` empty: a fresh random generator.
    ServerStorage(store::DatabaseManagers managers, SecretStore& secrets, CountryLookup countryLookup, RandomNumber random = {},
                  QObject* parent = nullptr);

    // Writes the entry (a new server under a fresh key, drawn again while an entry
    // exists under it), then the row; a failed insert removes the new entry again.
    // An edit keeps the stored host key while the host-key field is as loaded (the
    // entry is read again first, so a key learned meanwhile stays), and a changed
    // address clears it unless the field was changed in the same edit. Then looks up
    // the country in the background and writes it to the row. The row's id; fails
    // with the error's text ("No secure storage is available to keep the login" when
    // the secure storage cannot write). Logs "save server error".
    QFuture<qint64> saveServer(ServerSaveInput input);
    // Finishes when the country of the last save is written (tests).
    QFuture<void> lastCountryUpdate() const { return m_lastCountryUpdate; }

    // The entry, then the row; fails with "Delete failed" (logged "delete server error").
    QFuture<void> deleteServer(const store::SshServer& server);

    // The row, then the entry; a failed entry write removes the row again. Fails with
    // "Failed to add SSH key because there is a key with the same name" (code 2067),
    // the secure storage's text, or "Failed to add SSH key".
    QFuture<void> addCommonKey(const CommonSshKeyInput& input);
    // The entry (waited for), then the row.
    QFuture<void> deleteCommonKey(const store::CommonSshKey& key);

private:
    QFuture<QString> freeStorageKey(const QString& name, int attemptsLeft);
    void updateCountry(qint64 id, const QString& address);

    store::DatabaseManagers m_managers;
    SecretStore* m_secrets;
    CountryLookup m_countryLookup;
    RandomNumber m_random;
    QFuture<void> m_lastCountryUpdate;
};

// The message of a secure storage that cannot keep a login.
QString noSecureStorageText();

}  // namespace kaliro::servers
