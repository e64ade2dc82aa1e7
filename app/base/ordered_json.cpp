/*
 * Writes flat JSON objects straight into a byte buffer, so members keep the order of the vector.
 * compactJsonObject writes each key through appendJsonString and each value through appendValue,
 * which sends texts through that same string writer. Duplicate keys are not detected: each one is
 * written.
 */
#include "app/base/ordered_json.h"

#include <array>

namespace kaliro {

namespace {

void appendEscapedControl(QByteArray& out, char16_t unit)
{
    switch (unit) {
    case u'\b': out += "\\b"; return;
    case u'\t': out += "\\t"; return;
    case u'\n': out += "\\n"; return;
    case u'\f': out += "\\f"; return;
    case u'\r': out += "\\r"; return;
    default: break;
    }
    static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += "\\u00";
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

void appendValue(QByteArray& out, const OrderedJsonValue& value)
{
    if (std::holds_alternative<std::nullptr_t>(value)) {
        out += "null";
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        out += *flag ? "true" : "false";
    } else if (const qint64* number = std::get_if<qint64>(&value)) {
        out += QByteArray::number(*number);
    } else {
        // QString is the one alternative left; a type added to the variant without its own branch
        // would make std::get throw here.
        appendJsonString(out, std::get<QString>(value));
    }
}

}  // namespace

OrderedJsonValue optionalJsonText(const std::optional<QString>& text)
{
    if (!text)
        return nullptr;
    return *text;
}

void appendJsonString(QByteArray& out, QStringView text)
{
    out += '"';
    // Start of the run not yet written. Text is converted run by run, not unit by unit, because
    // half a surrogate pair has no UTF-8 form; the escaped units are all ASCII, so a run never
    // ends inside a pair. For a"b, the quote at index 1 flushes a, moves the start to 2, and the
    // last flush writes b.
    qsizetype plainFrom = 0;
    auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += text.sliced(plainFrom, upTo - plainFrom).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit != u'"' && unit != u'\\' && unit >= 0x20)
            continue;
        flushPlain(i);
        plainFrom = i + 1;
        if (unit == u'"') {
            out += "\\\"";
        } else if (unit == u'\\') {
            out += "\\\\";
        } else {
            appendEscapedControl(out, unit);
        }
    }
    flushPlain(text.size());
    out += '"';
}

QByteArray compactJsonObject(const std::vector<OrderedJsonMember>& members)
{
    QByteArray out;
    out += '{';
    bool first = true;
    for (const OrderedJsonMember& member : members) {
        if (!first)
            out += ',';
        first = false;
        appendJsonString(out, member.key);
        out += ':';
        appendValue(out, member.value);
    }
    out += '}';
    return out;
}

}  // namespace kaliro
