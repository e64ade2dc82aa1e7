#include "app/frame/deep_link/link_decoding.h"

#include "platform/text/percent_escape.h"

#include <QStringDecoder>

#include <string_view>

namespace kaliro::frame {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // A leading byte-order mark is part of the text, not a marker to drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodeBase64UrlPadded(const QString& text)
{
    QByteArray base64 = text.toLatin1();
    if (base64.size() != text.size() || base64.contains('\0'))
        return std::nullopt;
    if (base64.size() % 4 == 2)
        base64 += "==";
    else if (base64.size() % 4 == 3)
        base64 += '=';
    // One character more than whole groups holds no byte; Qt's decoder would ignore it.
    if (base64.size() % 4 != 0)
        return std::nullopt;
    // One alphabet for the decoder; a text mixing both is accepted like either alone.
    base64.replace('-', '+').replace('_', '/');
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return strictUtf8(*decoded);
}

std::optional<QString> percentDecodeStrict(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string_view encoded(utf8.constData(), static_cast<size_t>(utf8.size()));
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes += encoded[i];
            continue;
        }
        const std::optional<char> byte = percentEscapeAt(encoded, i);
        if (!byte)
            return std::nullopt;
        bytes += *byte;
        i += 2;
    }
    return strictUtf8(bytes);
}

bool hasUriScheme(const QString& text)
{
    if (text.isEmpty() || !isAsciiLetter(text[0]))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            return true;
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return false;
}

}  // namespace kaliro::frame
