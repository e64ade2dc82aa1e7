/*
 * Converts between SQLite result columns and the values the store works with. SqlCell reads one
 * column of a statement's current row and throws ColumnReadError on NULL; the read functions of
 * the kinds build on it and throw the same error for content that does not fit. In the other
 * direction, bind and serializeMessage produce the stored form, while the text functions give a
 * readable one that, for links and messages, leaves the full content out.
 */
#include "app/store/column_kinds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <sqlite3.h>

namespace kaliro::store {

const char* sqlTypeName(SqlType type)
{
    switch (type) {
    case SqlType::integer:
        return "INTEGER";
    case SqlType::real:
        return "REAL";
    case SqlType::text:
        return "TEXT";
    case SqlType::blob:
        return "BLOB";
    }
    // Reached only by a value outside the enumeration.
    return "BLOB";
}

namespace {

void requireValue(const SqlCell& cell)
{
    if (cell.isNull())
        throw ColumnReadError{QStringLiteral("NULL in a column that is not nullable")};
}

// Turns a list element of any JSON type into a string instead of failing. Seventeen significant
// digits are enough to tell any two doubles apart, at the price of 0.1 becoming
// 0.10000000000000001.
QString jsonElementText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

}  // namespace

bool SqlCell::isNull() const { return sqlite3_column_type(statement, index) == SQLITE_NULL; }

qint64 SqlCell::integer() const
{
    requireValue(*this);
    return sqlite3_column_int64(statement, index);
}

double SqlCell::real() const
{
    requireValue(*this);
    return sqlite3_column_double(statement, index);
}

QString SqlCell::text() const
{
    // Checked before the fetch: once SQLite has converted a column's value, sqlite3_column_type is
    // no longer defined for it.
    requireValue(*this);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    // Asked for after the text, so that it counts the bytes of the UTF-8 form just fetched.
    const int size = sqlite3_column_bytes(statement, index);
    return messages ? messages->text(index, data, size) : QString::fromUtf8(data, size);
}

QByteArray SqlCell::blob() const
{
    requireValue(*this);
    const void* data = sqlite3_column_blob(statement, index);
    const int size = sqlite3_column_bytes(statement, index);
    // SQLite returns a null pointer for a zero-length blob; the literal gives an array that is
    // empty but not null, which keeps it distinct from a missing value.
    return size > 0 ? QByteArray(static_cast<const char*>(data), size) : QByteArray("");
}

QByteArrayView SqlCell::blobView() const
{
    requireValue(*this);
    const void* data = sqlite3_column_blob(statement, index);
    // Points into SQLite's own memory without copying: use it before the statement is stepped,
    // reset or finalized.
    return QByteArrayView(static_cast<const char*>(data), sqlite3_column_bytes(statement, index));
}

ReadSite SqlCell::site() const
{
    std::optional<qint64> rowid;
    // A negative index means that the query carries no rowid column. The rowid can also be NULL,
    // as for the unmatched side of an outer join, and is then left out.
    if (rowidIndex >= 0 && sqlite3_column_type(statement, rowidIndex) != SQLITE_NULL)
        rowid = sqlite3_column_int64(statement, rowidIndex);
    return ReadSite{table, column, rowid};
}

QString LinkKind::text(const Value& v)
{
    // Keeps scheme and host only, dropping user info, port, path and query. A value without a host
    // shows just its length.
    const QUrl url(v);
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
        return url.scheme() + QStringLiteral("://") + url.host();
    return QStringLiteral("<link of %1 characters>").arg(v.size());
}

QString BytesKind::text(const Value& v)
{
    QStringList items;
    items.reserve(v.size());
    // Plain char may be signed: without the cast, byte 0xFF would print as -1 instead of 255.
    for (char byte : v)
        items << QString::number(static_cast<unsigned char>(byte));
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QByteArray serializeMessage(const google::protobuf::MessageLite& message)
{
    // Written straight into the array, sized first: no growing buffer, no second copy.
    const std::size_t size = message.ByteSizeLong();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    {
        // The inner block destroys the coded stream, which may still hold buffered bytes, before
        // the array is returned.
        google::protobuf::io::ArrayOutputStream stream(bytes.data(), int(size));
        google::protobuf::io::CodedOutputStream coded(&stream);
        // Deterministic, so equal messages store equal bytes: the unique keys of
        // geo_domains, apps and cidrs compare the stored bytes.
        coded.SetSerializationDeterministic(true);
        // Relies on the sizes that ByteSizeLong cached above, so the message must not change in
        // between.
        message.SerializeWithCachedSizes(&coded);
    }
    return bytes;
}

QString messageText(const google::protobuf::MessageLite& message)
{
    return QStringLiteral("<%1, %2 bytes>")
        .arg(QString::fromStdString(message.GetTypeName()))
        .arg(qulonglong(message.ByteSizeLong()));
}

ColumnReadError invalidMessageError(const google::protobuf::MessageLite& message)
{
    return ColumnReadError{QStringLiteral("not a valid %1").arg(QString::fromStdString(message.GetTypeName()))};
}

SqlValue StringListKind::bind(const Value& v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(v)).toJson(QJsonDocument::Compact));
}

StringListKind::Value StringListKind::read(const SqlCell& cell)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(cell.text().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ColumnReadError{QStringLiteral("not JSON: %1").arg(error.errorString())};
    if (!document.isArray())
        throw ColumnReadError{QStringLiteral("not a JSON array")};
    QStringList list;
    // Other types become strings: [1,"a",null] reads as 1, a and null, and binding that list again
    // stores three JSON strings.
    for (const QJsonValue& element : document.array())
        list << jsonElementText(element);
    return list;
}

QString StringListKind::text(const Value& v) { return QLatin1Char('[') + v.join(QStringLiteral(", ")) + QLatin1Char(']'); }

AuthMethodKind::Value AuthMethodKind::read(const SqlCell& cell)
{
    // The stored numbers are fixed by this mapping: 0 and 1 are accepted, and 2, for example,
    // throws.
    const qint64 index = cell.integer();
    if (index == 0)
        return AuthMethod::password;
    if (index == 1)
        return AuthMethod::sshKey;
    throw ColumnReadError{QStringLiteral("%1 is not an authentication method").arg(index)};
}

QString AuthMethodKind::text(Value v)
{
    return v == AuthMethod::password ? QStringLiteral("AuthMethod.password") : QStringLiteral("AuthMethod.sshKey");
}

}  // namespace kaliro::store
