#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kaliro::frame {

// The text of bytes that are valid UTF-8; none otherwise (no replacement characters).
std::optional<QString> strictUtf8(const QByteArray& bytes);

// Base64 that may have lost its padding: "==" restored when the length modulo 4 is 2,
// "=" when it is 3; the standard and the URL-safe alphabet are both accepted. None when
// the text is not Base64 or its bytes are not UTF-8.
std::optional<QString> decodeBase64UrlPadded(const QString& text);

// Percent-decodes UTF-8 text ("+" stays "+"). None when a "%" is not followed by two hex
// digits or the decoded bytes are not UTF-8.
std::optional<QString> percentDecodeStrict(const QString& text);

// Whether the text begins with a URI scheme and its ":" (RFC 3986: a letter, then
// letters, digits, "+", "-" or ".").
bool hasUriScheme(const QString& text);

}  // namespace kaliro::frame
