#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kaliro::logs {

// The upload's body: one JSON object whose members keep this order (the back-end
// checks the signature over the text as sent).
struct LogUploadPayload {
    QString version;
    QString platform;
    QString buildNumber;
    QString appLog;  // base64url of the application-log archive, or empty
    QString tunnelLog;  // base64url of the core-log (or debug-log) archive, or empty
    QString deviceInfo;
    std::optional<QString> reason;  // null for the periodic upload
};

// The payload as compact JSON text, members in the order above.
QString logUploadBody(const LogUploadPayload& payload);

// Lower-case hexadecimal HMAC-SHA256 of the text's UTF-8 bytes under the key.
QString hmacSha256Hex(const QString& text, const QByteArray& key);

// The signature the back-end checks: over the body's first 1024 UTF-16 units only (a
// pair split there is signed as U+FFFD).
QString logUploadSignature(const QString& body, const QByteArray& key);

// "windows" made safe for a field: non-ASCII dropped, white space runs as "_", only
// letters, digits, "_", "-" and "." kept.
QString sanitizedPlatformName();
QString sanitizedPlatformName(const QString& name);

}  // namespace kaliro::logs
