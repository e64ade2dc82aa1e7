// The entry model's diff: only the rows between the common start and end move, and
// the model equals the new list after every step a view sees.

#include "app/routing/control/set_entry_list.h"

#include <gmock/gmock.h>

using namespace kaliro::routing;

namespace {

QList<EntryItem> itemsOf(const QStringList& texts)
{
    QList<EntryItem> items;
    for (const QString& text : texts)
        items << EntryItem{EntryItemKind::entry, 0, text.size(), text, {}};
    return items;
}

TEST(EntryItemModelTest, NewItemsAreAppliedAsOneRemovalAndOneInsertion)
{
    struct Case {
        QStringList before;
        QStringList after;
        QStringList seen;  // each signal with its rows and the model's row count then
    };
    const Case cases[] = {
        {{}, {"a", "b"}, {"inserted 0-1 of 2"}},
        {{"a", "b", "c"}, {"a", "x", "b", "c"}, {"inserted 1-1 of 4"}},
        {{"a", "b", "c"}, {"a", "c"}, {"removed 1-1 of 2"}},
        {{"a", "b", "c"}, {"a", "y", "z", "c"}, {"removed 1-1 of 2", "inserted 1-2 of 4"}},
        {{"a", "b"}, {}, {"removed 0-1 of 0"}},
        {{"a", "b"}, {"c"}, {"removed 0-1 of 0", "inserted 0-0 of 1"}},
        {{"a", "a"}, {"a", "a", "a"}, {"inserted 2-2 of 3"}},
        {{"a", "b"}, {"a", "b"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.before.join(',') + " -> " + c.after.join(',')).toStdString());
        EntryItemModel model;
        model.setItems(itemsOf(c.before));
        QStringList seen;
        auto record = [&](const char* what, int first, int last) {
            seen << QStringLiteral("%1 %2-%3 of %4").arg(QLatin1String(what)).arg(first).arg(last).arg(model.rowCount());
        };
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int f, int l) { record("removed", f, l); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int f, int l) { record("inserted", f, l); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { seen << QStringLiteral("reset"); });
        // Kept by the caller too: the model shares it and leaves it as it was.
        const QList<EntryItem> after = itemsOf(c.after);
        model.setItems(after);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(model.items(), itemsOf(c.after));
        EXPECT_EQ(after, itemsOf(c.after));
    }
}

}  // namespace
