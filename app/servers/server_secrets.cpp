/*
 * Converts login secrets to and from the JSON text kept in secure storage, derives the storage
 * keys of those entries, and reads private key files under a size limit. Writing has one function
 * for each kind of entry, while a single parser reads both kinds. Failures are thrown as Error.
 */
#include "app/servers/server_secrets.h"

#include "app/base/error.h"
#include "app/base/localization.h"
#include "app/base/ordered_json.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace kaliro::servers {

namespace {

// A null, a number and a missing member all come back as nullopt, but an empty string is kept as a
// present, empty value.
std::optional<QString> textMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

}  // namespace

QByteArray serverAuthSecretJson(const ServerAuthSecret& s)
{
    return compactJsonObject({
        {QStringLiteral("port"), qint64(s.port)},
        {QStringLiteral("user"), s.user},
        {QStringLiteral("password"), optionalJsonText(s.password)},
        {QStringLiteral("sshPassword"), optionalJsonText(s.sshPassword)},
        {QStringLiteral("sshKey"), optionalJsonText(s.sshKey)},
        {QStringLiteral("sshKeyPath"), optionalJsonText(s.sshKeyPath)},
        {QStringLiteral("passphrase"), optionalJsonText(s.passphrase)},
        {QStringLiteral("pubKey"), optionalJsonText(s.pubKey)},
        {QStringLiteral("globalSshKeyName"), optionalJsonText(s.globalSshKeyName)},
    });
}

QByteArray commonSshKeySecretJson(const CommonSshKeySecret& s)
{
    return compactJsonObject({
        {QStringLiteral("sshKey"), optionalJsonText(s.sshKey)},
        {QStringLiteral("sshKeyPath"), optionalJsonText(s.sshKeyPath)},
        {QStringLiteral("passphrase"), optionalJsonText(s.passphrase)},
    });
}

// A shared key's entry has no port or user, so parsing one leaves 22 and an empty user beside its
// key members.
ServerAuthSecret parseServerAuthSecret(const QString& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    // Text that fails to parse gives a null document, so this one test covers broken JSON as well
    // as arrays.
    if (!document.isObject())
        throw Error(QStringLiteral("The stored login is not a JSON object"));
    const QJsonObject object = document.object();
    ServerAuthSecret s;
    const QJsonValue port = object.value(QLatin1String("port"));
    // A fractional port is cut, not rounded: 2222.9 becomes 2222.
    if (port.isDouble() && std::isfinite(port.toDouble()))
        s.port = int(std::trunc(port.toDouble()));
    s.user = textMember(object, "user").value_or(QString());
    s.password = textMember(object, "password");
    s.sshPassword = textMember(object, "sshPassword");
    s.sshKey = textMember(object, "sshKey");
    s.sshKeyPath = textMember(object, "sshKeyPath");
    s.passphrase = textMember(object, "passphrase");
    s.pubKey = textMember(object, "pubKey");
    s.globalSshKeyName = textMember(object, "globalSshKeyName");
    return s;
}

// The name is the only variable part, so two shared keys of the same name would use one entry.
QString commonSshKeyStorageKey(const QString& keyName) { return QStringLiteral("common_ssh_key_") + keyName; }

QString serverStorageKey(const QString& serverName, int number)
{
    return QStringLiteral("server_") + serverName + QLatin1Char('_') + QString::number(number);
}

QByteArray readKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the key file %1: %2").arg(path, file.errorString()));
    if (file.size() > kMaxKeyFileBytes)
        throw Error(tr2(QStringLiteral("The file is too large to be a key"), QStringLiteral("文件过大，不是密钥")));
    // The size reported above may be too small, or the file may grow after the check. Asking for
    // one byte over the limit reveals that: a file of 1048576 bytes passes, and a read that
    // returns 1048577 is refused.
    QByteArray bytes = file.read(kMaxKeyFileBytes + 1);
    if (bytes.size() > kMaxKeyFileBytes)
        throw Error(tr2(QStringLiteral("The file is too large to be a key"), QStringLiteral("文件过大，不是密钥")));
    return bytes;
}

}  // namespace kaliro::servers
