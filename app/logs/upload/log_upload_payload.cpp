/*
 * Builds the JSON body of a log upload, its signature and the platform name it carries. The
 * signature is computed from the finished body text, so that same text has to be sent unchanged.
 * The functions share no state and can run on a worker thread.
 */
#include "app/logs/upload/log_upload_payload.h"

#include "app/base/ordered_json.h"

#include <QMessageAuthenticationCode>

namespace kaliro::logs {

QString logUploadBody(const LogUploadPayload& payload)
{
    return QString::fromUtf8(compactJsonObject({
        {QStringLiteral("version"), payload.version},
        {QStringLiteral("platform"), payload.platform},
        {QStringLiteral("buildNumber"), payload.buildNumber},
        {QStringLiteral("appLog"), payload.appLog},
        {QStringLiteral("tunnelLog"), payload.tunnelLog},
        {QStringLiteral("deviceInfo"), payload.deviceInfo},
        {QStringLiteral("reason"), optionalJsonText(payload.reason)},
    }));
}

QString hmacSha256Hex(const QString& text, const QByteArray& key)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256).toHex());
}

QString logUploadSignature(const QString& body, const QByteArray& key)
{
    constexpr qsizetype kSignedUnits = 1024;
    // A shorter body is signed whole. left() counts UTF-16 units, so an emoji at units 1024 and
    // 1025 keeps only its first half, which is handled next.
    QString signedText = body.left(kSignedUnits);
    // Qt's UTF-8 encoder drops a lone surrogate; the back-end signs it as U+FFFD.
    if (!signedText.isEmpty() && signedText.back().isHighSurrogate())
        signedText.back() = QChar::ReplacementCharacter;
    return hmacSha256Hex(signedText, key);
}

QString sanitizedPlatformName(const QString& name)
{
    QString out;
    bool inSpace = false;
    for (const QChar c : name.trimmed()) {
        // Skipped without touching inSpace, so "a é b" gives "a_b". A dropped ASCII sign does end
        // the run: "a ! b" gives "a__b".
        if (c.unicode() > 0x7f)
            continue;
        if (c.isSpace()) {
            if (!inSpace)
                out += QLatin1Char('_');
            inSpace = true;
            continue;
        }
        inSpace = false;
        const char a = c.toLatin1();
        if ((a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9') || a == '_' || a == '-' || a == '.')
            out += c;
    }
    return out;
}

// The back-end's contract knows one platform, whichever this build runs on.
QString sanitizedPlatformName() { return sanitizedPlatformName(QStringLiteral("windows")); }

}  // namespace kaliro::logs
