#pragma once

#include "app/base/preference_enums.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <optional>
#include <type_traits>

namespace kaliro {

// How each value type of the preferences is stored in the JSON file and read back.
// decode gives none for a value of the wrong type (a string where a number belongs,
// a fraction where an integer belongs, an enumeration number out of range), which the
// store then reads as the key's default: a hand-edited or foreign file never crashes.
template <typename T, typename Enable = void>
struct PreferenceCodec;

template <>
struct PreferenceCodec<bool> {
    static std::optional<bool> decode(const QJsonValue& v)
    {
        if (!v.isBool())
            return std::nullopt;
        return v.toBool();
    }
    static QJsonValue encode(bool value) { return value; }
};

template <>
struct PreferenceCodec<qint64> {
    static std::optional<qint64> decode(const QJsonValue& v)
    {
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return v.toInteger();  // exact for integers the parser kept as integers
    }
    static QJsonValue encode(qint64 value) { return value; }
};

template <>
struct PreferenceCodec<double> {
    static std::optional<double> decode(const QJsonValue& v)
    {
        if (!v.isDouble())
            return std::nullopt;
        return v.toDouble();
    }
    static QJsonValue encode(double value) { return value; }
};

template <>
struct PreferenceCodec<QString> {
    static std::optional<QString> decode(const QJsonValue& v)
    {
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    }
    static QJsonValue encode(const QString& value) { return value; }
};

template <>
struct PreferenceCodec<QStringList> {
    static std::optional<QStringList> decode(const QJsonValue& v)
    {
        if (!v.isArray())
            return std::nullopt;
        QStringList out;
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isString())
                return std::nullopt;
            out << item.toString();
        }
        return out;
    }
    static QJsonValue encode(const QStringList& value) { return QJsonArray::fromStringList(value); }
};

template <typename E>
struct PreferenceCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::optional<E> decode(const QJsonValue& v)
    {
        const auto n = PreferenceCodec<qint64>::decode(v);
        if (!n || *n < 0 || *n >= PreferenceEnum<E>::count)
            return std::nullopt;
        return static_cast<E>(*n);
    }
    static QJsonValue encode(E value) { return static_cast<qint64>(value); }
};

// The interface language is stored by position in the order zh, en.
template <>
struct PreferenceCodec<Language> {
    static std::optional<Language> decode(const QJsonValue& v)
    {
        const auto n = PreferenceCodec<qint64>::decode(v);
        if (n == 0)
            return Language::chinese;
        if (n == 1)
            return Language::english;
        return std::nullopt;
    }
    static QJsonValue encode(Language value) { return value == Language::chinese ? 0 : 1; }
};

}  // namespace kaliro
