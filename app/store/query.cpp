/*
 * Turns a SelectSpec into SQL text and, separately, the list of values to bind to it. The two must
 * stay in step: values follow the order of their placeholders, which is join conditions, then
 * WHERE, then limit and offset.
 */
#include "app/store/query.h"

namespace kaliro::store {

QString SelectSpec::fromClause() const
{
    QString sql = QStringLiteral(" FROM ") + quoteIdentifier(table->name);
    // Without AS the table name serves as the alias, so the column prefixes below resolve either
    // way.
    if (alias != table->name)
        sql += QStringLiteral(" AS ") + quoteIdentifier(alias);
    for (const Join& join : joins) {
        sql += join.kind == JoinKind::inner ? QStringLiteral(" INNER JOIN ") : QStringLiteral(" LEFT OUTER JOIN ");
        sql += quoteIdentifier(join.table);
        if (join.alias != join.table)
            sql += QStringLiteral(" AS ") + quoteIdentifier(join.alias);
        sql += QStringLiteral(" ON ") + join.on.sql();
    }
    if (condition)
        sql += QStringLiteral(" WHERE ") + condition->sql();
    return sql;
}

QString SelectSpec::selectSql() const
{
    QStringList columns;
    const QString prefix = quoteIdentifier(alias) + QLatin1Char('.');
    for (const QString& column : table->heldColumns)
        columns << prefix + quoteIdentifier(column);
    // The rowid comes last because readRowInto() looks for it right after the held columns: with
    // five of them from cell 0, it is cell 5. It also makes DISTINCT drop only repeats of the same
    // table row, such as a join produces, not different rows with equal values.
    columns << prefix + QStringLiteral("rowid");
    QString sql = QStringLiteral("SELECT ") + (distinct ? QStringLiteral("DISTINCT ") : QString()) + columns.join(QStringLiteral(", "))
                  + fromClause();
    if (!ordering.empty()) {
        QStringList terms;
        for (const OrderingTerm& term : ordering)
            terms << term.column + (term.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    // An offset without a limit has no effect. selectArguments() tests the same condition, so the
    // placeholders and values match.
    if (limit)
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
    return sql;
}

QList<SqlValue> SelectSpec::filterArguments() const
{
    QList<SqlValue> arguments;
    for (const Join& join : joins)
        arguments += join.on.arguments();
    if (condition)
        arguments += condition->arguments();
    return arguments;
}

QList<SqlValue> SelectSpec::selectArguments() const
{
    QList<SqlValue> arguments = filterArguments();
    if (limit)
        arguments += QList<SqlValue>{SqlValue(*limit), SqlValue(offset)};
    return arguments;
}

QString SelectSpec::rowidSubquery() const
{
    // Has no ordering or limit, so it takes filterArguments(), not selectArguments().
    return QStringLiteral("SELECT ") + quoteIdentifier(alias) + QStringLiteral(".rowid") + fromClause();
}

}  // namespace kaliro::store
