#pragma once

#include "app/store/stored_messages.h"
#include "app/store/shared_message.h"
#include "app/store/sql_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <google/protobuf/message_lite.h>

#include <optional>
#include <string>

struct sqlite3_stmt;

namespace kaliro::store {

// A column's kind fixes how its row value is bound, read, printed, compared and
// hashed, and whether the integrity check looks at it (`covered`: the plain kinds).
// Kinds throw ColumnReadError from read(); the row reader adds table and row id.
struct ColumnReadError {
    QString reason;
};

// One result column of the current row of a statement; `messages`, when given, keeps
// the stored messages that the read's rows share. A row's reader also names the table,
// the column and the result column of the rowid, which a failed read names.
struct SqlCell {
    sqlite3_stmt* statement;
    int index;
    StoredMessages* messages;
    const TableDef* table = nullptr;
    int column = -1;
    int rowidIndex = -1;

    bool isNull() const;
    qint64 integer() const;
    double real() const;
    QString text() const;
    QByteArray blob() const;
    // The blob's bytes in place, valid until the statement moves on: for values that
    // are parsed at once rather than kept.
    QByteArrayView blobView() const;
    // The table, column and row this cell was read from.
    ReadSite site() const;
};

struct IntegerKind {
    using Value = qint64;
    static constexpr SqlType sqlType = SqlType::integer;
    static constexpr bool nullable = false;
    static constexpr bool covered = true;
    static SqlValue bind(Value v) { return v; }
    static Value read(const SqlCell& cell) { return cell.integer(); }
    static QString text(Value v) { return QString::number(v); }
    static bool equal(Value a, Value b) { return a == b; }
    static size_t hash(Value v, size_t seed) { return qHash(v, seed); }
};

struct RealKind {
    using Value = double;
    static constexpr SqlType sqlType = SqlType::real;
    static constexpr bool nullable = false;
    static constexpr bool covered = true;
    static SqlValue bind(Value v) { return v; }
    static Value read(const SqlCell& cell) { return cell.real(); }
    static QString text(Value v) { return QString::number(v); }
    static bool equal(Value a, Value b) { return a == b; }
    static size_t hash(Value v, size_t seed) { return qHash(v, seed); }
};

struct BoolKind {
    using Value = bool;
    static constexpr SqlType sqlType = SqlType::integer;
    static constexpr bool nullable = false;
    static constexpr bool covered = true;
    static SqlValue bind(Value v) { return qint64(v ? 1 : 0); }
    static Value read(const SqlCell& cell) { return cell.integer() != 0; }
    static QString text(Value v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static bool equal(Value a, Value b) { return a == b; }
    static size_t hash(Value v, size_t seed) { return qHash(v, seed); }
};

struct TextKind {
    using Value = QString;
    static constexpr SqlType sqlType = SqlType::text;
    static constexpr bool nullable = false;
    static constexpr bool covered = true;
    static SqlValue bind(const Value& v) { return v; }
    static Value read(const SqlCell& cell) { return cell.text(); }
    static QString text(const Value& v) { return v; }
    static bool equal(const Value& a, const Value& b) { return a == b; }
    static size_t hash(const Value& v, size_t seed) { return qHash(v, seed); }
};

// A subscription link: stored as text, but its text form (logs, error messages)
// shows only scheme and host, because the path and query carry the user's token.
struct LinkKind : TextKind {
    static QString text(const Value& v);
};

// Raw bytes, unconverted (an application icon).
struct BytesKind {
    using Value = QByteArray;
    static constexpr SqlType sqlType = SqlType::blob;
    static constexpr bool nullable = false;
    static constexpr bool covered = true;
    static SqlValue bind(const Value& v) { return v; }
    static Value read(const SqlCell& cell) { return cell.blob(); }
    static QString text(const Value& v);
    static bool equal(const Value& a, const Value& b) { return a == b; }
    static size_t hash(const Value& v, size_t seed) { return qHash(v, seed); }
};

// Helpers of MessageKind that need no template.
QByteArray serializeMessage(const google::protobuf::MessageLite& message);
QString messageText(const google::protobuf::MessageLite& message);
ColumnReadError invalidMessageError(const google::protobuf::MessageLite& message);

// A blob holding exactly the serialization of one message of type M. The text form
// never shows the content (node configurations hold passwords and user ids).
template <typename M>
struct MessageKind {
    using Value = M;
    static constexpr SqlType sqlType = SqlType::blob;
    static constexpr bool nullable = false;
    static constexpr bool covered = false;
    static SqlValue bind(const Value& v) { return serializeMessage(v); }
    static Value read(const SqlCell& cell)
    {
        const QByteArrayView bytes = cell.blobView();
        M message;
        if (!message.ParseFromArray(bytes.data(), int(bytes.size())))
            throw invalidMessageError(message);
        return message;
    }
    static QString text(const Value& v) { return messageText(v); }
    // Deterministic serializations compare and hash alike exactly when the messages do.
    static bool equal(const Value& a, const Value& b) { return serializeMessage(a) == serializeMessage(b); }
    static size_t hash(const Value& v, size_t seed) { return qHash(serializeMessage(v), seed); }
};

// The same blob held as a SharedMessage: a read with StoredMessages keeps the bytes,
// which the rows of one read share, and checks that they parse once it has all its
// rows; the message is parsed when first used. Stored again as read, and printed,
// compared and hashed as MessageKind does.
template <typename M>
struct SharedMessageKind {
    using Value = SharedMessage<M>;
    static constexpr SqlType sqlType = SqlType::blob;
    static constexpr bool nullable = false;
    static constexpr bool covered = false;
    static SqlValue bind(const Value& v)
    {
        if (const std::optional<QByteArrayView> stored = v.storedBytes())
            return stored->toByteArray();
        return serializeMessage(*v);
    }
    static Value read(const SqlCell& cell)
    {
        if (!cell.messages)
            return Value(MessageKind<M>::read(cell));
        return cell.messages->keep<M>(cell.blobView(), cell.site());
    }
    static QString text(const Value& v) { return messageText(*v); }
    // The same bytes are the same message, without a parse; other bytes may be another
    // serialization of it when one side holds what a read found.
    static bool equal(const Value& a, const Value& b)
    {
        if (a.sharesWith(b))
            return true;
        const std::optional<QByteArrayView> storedA = a.storedBytes();
        const std::optional<QByteArrayView> storedB = b.storedBytes();
        if (storedA && storedB && *storedA == *storedB)
            return true;
        return MessageKind<M>::equal(*a, *b);
    }
    static size_t hash(const Value& v, size_t seed) { return MessageKind<M>::hash(*v, seed); }
};

// A list of texts stored as a compact JSON array.
struct StringListKind {
    using Value = QStringList;
    static constexpr SqlType sqlType = SqlType::text;
    static constexpr bool nullable = false;
    static constexpr bool covered = false;
    static SqlValue bind(const Value& v);
    static Value read(const SqlCell& cell);
    static QString text(const Value& v);
    static bool equal(const Value& a, const Value& b) { return a == b; }
    static size_t hash(const Value& v, size_t seed) { return qHash(v, seed); }
};

enum class AuthMethod { password, sshKey };

// Stored as the enum's index in declaration order.
struct AuthMethodKind {
    using Value = AuthMethod;
    static constexpr SqlType sqlType = SqlType::integer;
    static constexpr bool nullable = false;
    static constexpr bool covered = false;
    static SqlValue bind(Value v) { return qint64(v); }
    static Value read(const SqlCell& cell);
    static QString text(Value v);
    static bool equal(Value a, Value b) { return a == b; }
    static size_t hash(Value v, size_t seed) { return qHash(int(v), seed); }
};

// The NULL-able form of a kind: NULL reads as no value and no value binds NULL; the
// wrapped kind never sees NULL.
template <typename K>
struct Nullable {
    using Inner = K;
    using Value = std::optional<typename K::Value>;
    static constexpr SqlType sqlType = K::sqlType;
    static constexpr bool nullable = true;
    static constexpr bool covered = K::covered;
    static SqlValue bind(const Value& v) { return v ? K::bind(*v) : SqlValue(nullptr); }
    static Value read(const SqlCell& cell)
    {
        if (cell.isNull())
            return std::nullopt;
        return K::read(cell);
    }
    static QString text(const Value& v) { return v ? K::text(*v) : QStringLiteral("null"); }
    static bool equal(const Value& a, const Value& b)
    {
        if (a.has_value() != b.has_value())
            return false;
        return !a || K::equal(*a, *b);
    }
    static size_t hash(const Value& v, size_t seed) { return v ? K::hash(*v, seed) : qHash(0, seed); }
};

}  // namespace kaliro::store
