#pragma once

#include "app/store/sql_value.h"
#include "app/store/table_def.h"

#include <QList>
#include <QString>

namespace kaliro::store {

// A boolean SQL expression with its bound arguments. Conditions are built only from
// column handles of the table description and values bound as parameters, so no
// outside text ever becomes SQL.
class Condition {
public:
    Condition(QString sql, QList<SqlValue> arguments) : m_sql(std::move(sql)), m_arguments(std::move(arguments)) {}

    const QString& sql() const { return m_sql; }
    const QList<SqlValue>& arguments() const { return m_arguments; }

    friend Condition operator&&(const Condition& a, const Condition& b) { return combine(a, b, "AND"); }
    friend Condition operator||(const Condition& a, const Condition& b) { return combine(a, b, "OR"); }
    friend Condition operator!(const Condition& c) { return Condition(QStringLiteral("NOT (%1)").arg(c.m_sql), c.m_arguments); }

private:
    static Condition combine(const Condition& a, const Condition& b, const char* op)
    {
        return Condition(QStringLiteral("(%1) %2 (%3)").arg(a.m_sql, QLatin1String(op), b.m_sql), a.m_arguments + b.m_arguments);
    }

    QString m_sql;
    QList<SqlValue> m_arguments;
};

// A term of ORDER BY.
struct OrderingTerm {
    QString column;  // qualified and quoted
    bool descending = false;
};

// One column of a table under the table's alias.
class ColumnRef {
public:
    ColumnRef(const QString& alias, const char* sqlName) : m_alias(alias), m_name(sqlName) {}
    const char* name() const { return m_name; }
    const QString& alias() const { return m_alias; }
    QString qualified() const { return quoteIdentifier(m_alias) + QLatin1Char('.') + quoteIdentifier(QLatin1String(m_name)); }

    Condition isNull() const { return Condition(qualified() + QStringLiteral(" IS NULL"), {}); }
    Condition isNotNull() const { return Condition(qualified() + QStringLiteral(" IS NOT NULL"), {}); }
    // The column equals another column (join conditions).
    Condition sameAs(const ColumnRef& other) const { return Condition(qualified() + QStringLiteral(" = ") + other.qualified(), {}); }
    OrderingTerm asc() const { return {qualified(), false}; }
    OrderingTerm desc() const { return {qualified(), true}; }

protected:
    Condition compare(const char* op, SqlValue value) const
    {
        return Condition(qualified() + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?"), {std::move(value)});
    }

private:
    QString m_alias;
    const char* m_name;
};

// A column handle whose values are bound by the column's kind.
template <typename Kind>
class TypedColumn : public ColumnRef {
public:
    using Value = typename Kind::Value;
    using ColumnRef::ColumnRef;

    // Equality with a null value of a nullable column means IS NULL.
    Condition operator==(const Value& value) const
    {
        SqlValue bound = Kind::bind(value);
        return kaliro::store::isNull(bound) ? isNull() : compare("=", std::move(bound));
    }
    Condition operator!=(const Value& value) const
    {
        SqlValue bound = Kind::bind(value);
        return kaliro::store::isNull(bound) ? isNotNull() : compare("<>", std::move(bound));
    }
    Condition operator<(const Value& value) const { return compare("<", Kind::bind(value)); }
    Condition operator<=(const Value& value) const { return compare("<=", Kind::bind(value)); }
    Condition operator>(const Value& value) const { return compare(">", Kind::bind(value)); }
    Condition operator>=(const Value& value) const { return compare(">=", Kind::bind(value)); }

    // An empty list selects nothing.
    Condition in(const QList<Value>& values) const
    {
        if (values.isEmpty())
            return Condition(QStringLiteral("0"), {});
        QStringList marks;
        QList<SqlValue> arguments;
        for (const Value& value : values) {
            marks << QStringLiteral("?");
            arguments << Kind::bind(value);
        }
        return Condition(qualified() + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), arguments);
    }
};

}  // namespace kaliro::store
