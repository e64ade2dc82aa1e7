/*
 * Draws a random PKCE verifier and derives the challenge from the verifier's text, not from the
 * random bytes behind it.
 */
#include "app/frame/backend/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace kaliro::frame {
namespace {

// Both options matter for the length and alphabet: 32 bytes encode to 44 characters, the last a
// padding sign, and dropping it leaves 43.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

}  // namespace

PkcePair makePkcePair()
{
    std::array<quint32, 8> words{};  // 32 bytes: 43 characters of Base64URL
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), int(words.size() * sizeof(quint32)));
    PkcePair pair;
    pair.verifier = QString::fromLatin1(bytes.toBase64(kBase64Url));
    pair.challenge = pkceChallenge(pair.verifier);
    return pair;
}

QString pkceChallenge(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(kBase64Url));
}

}  // namespace kaliro::frame
