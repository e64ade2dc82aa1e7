#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>

namespace kaliro::servers {

// What lets the application log in to one server, kept as one JSON document in the
// secure storage. Absent members are written as null; a reader that misses "port"
// or "user" takes 22 and an empty user.
struct ServerAuthSecret {
    int port = 22;
    QString user;
    std::optional<QString> password;
    // Read and written back unchanged.
    std::optional<QString> sshPassword;
    std::optional<QString> sshKey;
    // A local key file, honoured when present; the forms never set it.
    std::optional<QString> sshKeyPath;
    std::optional<QString> passphrase;
    // The server's trusted host key, standard Base64 of the key the core returns.
    std::optional<QString> pubKey;
    std::optional<QString> globalSshKeyName;

    bool operator==(const ServerAuthSecret&) const = default;
};

// A shared key's entry: only the key, its file and its passphrase.
struct CommonSshKeySecret {
    std::optional<QString> sshKey;
    std::optional<QString> sshKeyPath;
    std::optional<QString> passphrase;
};

// What the shared-key form hands back.
struct CommonSshKeyInput {
    QString name;
    QString remark;
    QString sshKey;
    QString sshKeyPath;
    QString passphrase;
};

// All nine keys in a fixed order ("port", "user", "password", "sshPassword", "sshKey",
// "sshKeyPath", "passphrase", "pubKey", "globalSshKeyName"), compact.
QByteArray serverAuthSecretJson(const ServerAuthSecret& secret);
// "sshKey", "sshKeyPath", "passphrase", compact.
QByteArray commonSshKeySecretJson(const CommonSshKeySecret& secret);
// Reads either document; a member that is missing, null or of another type is
// absent (a port that is not a number is 22). Throws Error for text that is no
// JSON object. Never names a value in its message.
ServerAuthSecret parseServerAuthSecret(const QString& json);

// The secure-storage key of a shared key's entry.
QString commonSshKeyStorageKey(const QString& keyName);
// "server_" + name + "_" + number (0..999999).
QString serverStorageKey(const QString& serverName, int number);

// Key files bigger than this are refused: no private key comes near it.
inline constexpr qint64 kMaxKeyFileBytes = 1024 * 1024;
// The whole file; throws Error "The file is too large to be a key" (or the read's
// failure naming the path) so that a huge file is never held.
QByteArray readKeyFile(const QString& path);

}  // namespace kaliro::servers

Q_DECLARE_METATYPE(kaliro::servers::CommonSshKeyInput)
