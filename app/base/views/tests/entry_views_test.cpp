/*
 * Checks what gestures do on the entry widgets by counting callback runs. make builds a widget of
 * one kind whose callbacks add to a Calls, perform sends it one gesture, and the table test then
 * compares the open menu, and the counts after choosing its first enabled item. The second test
 * deletes the entry from within its own Delete callback.
 */
#include "app/base/views/deletable_entry_row.h"
#include "app/base/views/deletable_text_entry.h"
#include "app/base/views/entry_gestures.h"
#include "app/base/views/selectable_menu_chip.h"
#include "tests/support/test_wait.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kaliro;

namespace {

enum class Gesture { secondaryClick, menuKey, longPress, doubleClick, click };

struct Calls {
    int deleted = 0;
    int edited = 0;
    int selected = 0;
};

struct Entry {
    std::unique_ptr<QWidget> widget;
    // A plain pointer obtained from the widget, to be used only while `widget` lives.
    EntryGestures* gestures;
};

enum class Kind { row, rowWithoutDelete, text, textWithoutDelete, chip, chipEditOnly };

Entry make(Kind kind, Calls& calls)
{
    // The callbacks hold `calls` by reference, so it must outlive the widget made here.
    const auto onDelete = [&calls] { ++calls.deleted; };
    const auto onEdit = [&calls] { ++calls.edited; };
    const auto onSelected = [&calls] { ++calls.selected; };
    const ChipStyle style{QStringLiteral("example.com"), Qt::yellow, Qt::black};
    switch (kind) {
    case Kind::row:
    case Kind::rowWithoutDelete: {
        // Both branches need one type, so the lambda is wrapped explicitly; nullptr becomes an
        // empty function, which makes the entry without Delete.
        auto* row = new DeletableEntryRow(style, kind == Kind::row ? std::function<void()>(onDelete) : nullptr);
        return {std::unique_ptr<QWidget>(row), &row->gestures()};
    }
    case Kind::text:
    case Kind::textWithoutDelete: {
        auto* text = new DeletableTextEntry(QStringLiteral("GFW"), kind == Kind::text ? std::function<void()>(onDelete) : nullptr);
        return {std::unique_ptr<QWidget>(text), &text->gestures()};
    }
    case Kind::chip:
    case Kind::chipEditOnly: {
        // chipEditOnly passes an empty onDelete, while onSelected and onEdit are given for both
        // chip kinds.
        auto* chip = new SelectableMenuChip(QStringLiteral("mode"), false, onSelected,
                                            kind == Kind::chip ? std::function<void()>(onDelete) : nullptr, onEdit);
        return {std::unique_ptr<QWidget>(chip), &chip->gestures()};
    }
    }
    return {};
}

void perform(Gesture gesture, QWidget* widget)
{
    const QPoint inside(5, 5);
    switch (gesture) {
    case Gesture::secondaryClick: {
        // Sent straight to the widget with no mouse press before it, so the menu cannot come from
        // a hold; sendEvent returns once the event was handled.
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside, widget->mapToGlobal(inside));
        QApplication::sendEvent(widget, &event);
        break;
    }
    case Gesture::menuKey: {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), widget->mapToGlobal(QPoint()));
        QApplication::sendEvent(widget, &event);
        break;
    }
    case Gesture::longPress:
        QTest::mousePress(widget, Qt::LeftButton, {}, inside);
        // qWait keeps the event loop running so that a hold timer can fire; the extra 200 ms leave
        // room for a late one.
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, inside);
        break;
    case Gesture::doubleClick: QTest::mouseDClick(widget, Qt::LeftButton, {}, inside); break;
    case Gesture::click: QTest::mouseClick(widget, Qt::LeftButton, {}, inside); break;
    }
    // Runs work the gesture posted before the caller looks for a menu.
    QCoreApplication::processEvents();
}

QStringList itemsOf(QMenu* menu)
{
    QStringList items;
    // A disabled item reads as "Delete (disabled)", so one string list compares both text and
    // state.
    for (QAction* action : menu->actions())
        items << action->text() + (action->isEnabled() ? "" : " (disabled)");
    return items;
}

// Every entry view by gesture: whether a menu opens and with which items, and what runs
// without one. The menu's first enabled item is then chosen.
TEST(EntryViews, GesturesByEntry)
{
    struct Case {
        const char* name;
        Kind kind;
        Gesture gesture;
        // An empty list differs from none: a menu opens but holds no items, as for the row without
        // Delete.
        std::optional<QStringList> menu;  // none: no menu opens
        // In the order of Calls: {1, 0, 0} is one delete, {0, 0, 1} one selection, and {} expects
        // that nothing ran.
        Calls after;  // after the gesture and, with a menu, its first enabled item
    };
    const QStringList del{QStringLiteral("Delete")};
    // The chip's long press expects no selection although a left press and release are sent: the
    // release that ends a hold must not count as a click.
    const Case cases[] = {
        {"row, secondary click", Kind::row, Gesture::secondaryClick, del, {1, 0, 0}},
        {"row, long press", Kind::row, Gesture::longPress, del, {1, 0, 0}},
        {"row, menu key", Kind::row, Gesture::menuKey, del, {1, 0, 0}},
        {"row, double click", Kind::row, Gesture::doubleClick, std::nullopt, {1, 0, 0}},
        {"row without delete, secondary click", Kind::rowWithoutDelete, Gesture::secondaryClick, QStringList{}, {}},
        {"row without delete, double click", Kind::rowWithoutDelete, Gesture::doubleClick, std::nullopt, {}},
        {"text, double click", Kind::text, Gesture::doubleClick, std::nullopt, {1, 0, 0}},
        {"text, long press", Kind::text, Gesture::longPress, del, {1, 0, 0}},
        {"text without delete, secondary click",
         Kind::textWithoutDelete,
         Gesture::secondaryClick,
         QStringList{QStringLiteral("Delete (disabled)")},
         {}},
        {"text without delete, double click", Kind::textWithoutDelete, Gesture::doubleClick, std::nullopt, {}},
        {"chip, click", Kind::chip, Gesture::click, std::nullopt, {0, 0, 1}},
        {"chip, secondary click",
         Kind::chip,
         Gesture::secondaryClick,
         QStringList{QStringLiteral("Delete"), QStringLiteral("Edit")},
         {1, 0, 0}},
        {"chip, long press selects nothing",
         Kind::chip,
         Gesture::longPress,
         QStringList{QStringLiteral("Delete"), QStringLiteral("Edit")},
         {1, 0, 0}},
        {"chip with edit only", Kind::chipEditOnly, Gesture::secondaryClick, QStringList{QStringLiteral("Edit")}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh counters for each case, declared before the entry and so destroyed after the
        // widget whose callbacks refer to them.
        Calls calls;
        Entry entry = make(c.kind, calls);
        entry.widget->show();
        perform(c.gesture, entry.widget.get());
        QMenu* menu = entry.gestures->openMenu();
        // A mismatch ends the whole test, not just this case.
        ASSERT_EQ(menu != nullptr, c.menu.has_value());
        if (menu) {
            EXPECT_EQ(itemsOf(menu), *c.menu);
            // Stops after one item: a menu of Delete and Edit runs Delete alone, giving {1, 0, 0},
            // and one with just a disabled item runs nothing.
            for (QAction* action : menu->actions())
                if (action->isEnabled()) {
                    action->trigger();
                    break;
                }
        }
        // Lets work posted by the chosen item run before the counts are compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(calls.deleted, c.after.deleted);
        EXPECT_EQ(calls.edited, c.after.edited);
        EXPECT_EQ(calls.selected, c.after.selected);
    }
}

// A Delete that removes the entry itself (as every list does) is safe.
TEST(EntryViews, DeleteMayRemoveTheEntry)
{
    // Declared before it is assigned because the callback captures the variable itself, which has
    // its value by the time the item is triggered.
    DeletableEntryRow* owned = nullptr;
    owned = new DeletableEntryRow({QStringLiteral("y.com"), Qt::yellow, Qt::black}, [&owned] { delete owned; });
    // QPointer turns null when the widget is destroyed, so the deletion can be seen without
    // touching `owned`.
    QPointer<QWidget> ownedRef(owned);
    owned->show();
    perform(Gesture::secondaryClick, owned);
    ASSERT_NE(owned->gestures().openMenu(), nullptr);
    owned->gestures().openMenu()->actions().front()->trigger();
    // Waits rather than checking at once, so the deletion may also come from a later event.
    ASSERT_TRUE(testenv::waitUntil([&] { return ownedRef.isNull(); }));
}

}  // namespace
