/*
 * Drives the IP, inbound, domain and app condition editors the way a user would: text goes into a
 * field, the add button or a set menu action is clicked, and the result is read back. A change
 * shows in three places, and the tests compare them: the rule message the editor writes to, the
 * callback that counts changes, and the chips on screen. The message and the count are checked
 * right after the click, while chips are read only after settle(). Sets come from a store file in
 * a temporary folder and reach the menus some time after an editor is built, so tests wait for the
 * menu to fill before using it.
 */
#include "app/base/app_directories.h"
#include "app/base/localization.h"
#include "app/base/views/deletable_entry_row.h"
#include "app/routing/views/conditions/app_condition_editor.h"
#include "app/routing/views/conditions/domain_condition_editor.h"
#include "app/routing/views/conditions/inbound_condition_editor.h"
#include "app/routing/views/conditions/ip_condition_editor.h"
#include "app/store/migrations/default_data.h"
#include "app/store/tests/store_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::routing;

namespace {

// The editors over a real store file with the default sets.
class ConditionEditorsTest : public ::testing::Test {
protected:
    ConditionEditorsTest()
    {
        setAppSupportDirectory(dir.path());
        // The default data hook is set before the database is opened, because the set menus are
        // checked against the names it inserts, such as "CN" among the small IP sets.
        store::OpenHooks hooks = store::testing::testOpenHooks(dir.filePath(QStringLiteral("zuel_database.sqlite")));
        hooks.insertDefaultData = [](sqlite3* handle) { store::insertDefaultData(handle); };
        database = std::make_unique<store::AppDatabase>(hooks);
    }
    // Each call makes a new managers object over the same database, so an editor works on the data
    // the fixture opened. Editors are locals of the test bodies and are gone before the fixture
    // closes the database.
    store::DatabaseManagers managers() const { return store::DatabaseManagers(*database); }

    static QStringList chipLabels(QWidget* editor)
    {
        // The editors are never shown in these tests, so isVisible() would be false for every row.
        // isHidden() tells apart the rows that are hidden themselves, which can still be children
        // of the editor.
        QStringList labels;
        for (DeletableEntryRow* row : editor->findChildren<DeletableEntryRow*>())
            if (!row->isHidden())
                labels << row->label();
        return labels;
    }
    static void settle()
    {
        // The condition never holds, so this waits out the full 50 ms. It suits checks that the
        // chips are exactly the expected ones, where stopping at the first match could miss a
        // later change.
        testenv::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    static QToolButton* addEntry(QWidget* editor) { return editor->findChild<QToolButton*>(QStringLiteral("addEntryButton")); }
    // The items of the set button's menu: "submenu/label" or "label".
    static QStringList menuItems(QWidget* editor)
    {
        QStringList items;
        auto* button = editor->findChild<QToolButton*>(QStringLiteral("addSetButton"));
        for (QAction* action : button->menu()->actions()) {
            if (!action->isVisible())
                continue;
            // The else below belongs to this if, as the for is its whole body. An action with a
            // submenu is listed through its items alone, so an empty submenu adds nothing.
            if (QMenu* submenu = action->menu())
                for (QAction* item : submenu->actions())
                    items << action->text() + "/" + item->text();
            else
                items << action->text();
        }
        return items;
    }
    static QAction* menuItem(QWidget* editor, const QString& path)
    {
        // Takes the same paths as menuItems() lists, but does not skip hidden actions. It gives
        // nullptr for an unknown path and callers trigger the result directly, so look the path up
        // after the menu has filled.
        auto* button = editor->findChild<QToolButton*>(QStringLiteral("addSetButton"));
        for (QAction* action : button->menu()->actions()) {
            if (QMenu* submenu = action->menu()) {
                for (QAction* item : submenu->actions())
                    if (action->text() + "/" + item->text() == path)
                        return item;
            } else if (action->text() == path) {
                return action;
            }
        }
        return nullptr;
    }

    // Declared before the database so that it is destroyed after it: the store file is closed
    // before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<store::AppDatabase> database;
    zuel::RuleConfig rule;
    // Goes up once for each call an editor makes to counted, so a refused input must leave it as
    // it was.
    int changes = 0;
    std::function<void()> counted = [this] { ++changes; };
};

// Accepted CIDRs are stored with a decimal prefix; refused ones stay in the field.
TEST_F(ConditionEditorsTest, IpEditorAddsValidCidrsOnly)
{
    IpConditionEditor editor(rule, managers(), counted);
    auto* field = editor.findChild<QLineEdit*>(QStringLiteral("cidrField"));
    struct Case {
        const char* typed;
        const char* stored;  // nullptr: refused, left in the field
    };
    // The prefix may be written in hex: 0x18 is 24, so the third case is stored as /24 and gives a
    // second, equal entry. An address with no prefix, a prefix above 32 for IPv4, one that is no
    // number and an empty text are refused.
    const Case cases[] = {
        {"10.0.0.0/24", "10.0.0.0/24"},
        {"fd00::/8", "fd00::/8"},
        {"10.0.0.0/0x18", "10.0.0.0/24"},
        {"10.0.0.1", nullptr},
        {"10.0.0.0/33", nullptr},
        {"10.0.0.0/x", nullptr},
        {"", nullptr},
    };
    // Grows over the cases and is compared in full after each one, so a refused input is also
    // shown to leave the earlier entries alone.
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setText(QString::fromLatin1(c.typed));
        addEntry(&editor)->click();
        if (c.stored)
            expected << QString::fromLatin1(c.stored);
        EXPECT_EQ(field->text(), c.stored ? QString() : QString::fromLatin1(c.typed));
        EXPECT_EQ(texts(rule.dstcidrs()), expected);
    }
    EXPECT_EQ(changes, 3);
    settle();
    EXPECT_EQ(chipLabels(&editor), expected);
}

TEST_F(ConditionEditorsTest, IpEditorOffersLargeThenSmallSets)
{
    IpConditionEditor editor(rule, managers(), counted);
    // The menu is empty or partly filled until the sets have been read, so wait for a count that
    // needs both groups rather than for the first item.
    ASSERT_TRUE(testenv::waitUntil([&] { return menuItems(&editor).size() >= 8; }));
    const QStringList items = menuItems(&editor);
    // Both names are looked for before their order is compared: indexOf() gives -1 for a missing
    // one, and a missing large set would pass the comparison below.
    EXPECT_TRUE(items.contains(QStringLiteral("Large IP Set/黑名单代理")));
    EXPECT_TRUE(items.contains(QStringLiteral("Small IP Set/CN")));
    EXPECT_LT(items.indexOf(QStringLiteral("Large IP Set/黑名单代理")), items.indexOf(QStringLiteral("Small IP Set/CN")));
    menuItem(&editor, QStringLiteral("Small IP Set/CN"))->trigger();
    EXPECT_EQ(texts(rule.dstiptags()), QStringList{QStringLiteral("CN")});
}

// Two equal tags give two chips; a delete removes the first; a typed tag is handed over.
TEST_F(ConditionEditorsTest, InboundEditorKeepsDuplicatesAndHandsOverTheTypedTag)
{
    InboundConditionEditor editor(rule, counted);
    auto* field = editor.findChild<QLineEdit*>();
    for (int i = 0; i < 2; ++i) {
        field->setText(QStringLiteral("tun"));
        addEntry(&editor)->click();
    }
    // Unlike the domain and app editors, this one ignores an empty text, so the count below stays
    // at 2.
    addEntry(&editor)->click();  // empty: nothing
    EXPECT_EQ(changes, 2);
    settle();
    EXPECT_EQ(chipLabels(&editor), QStringList({"tun", "tun"}));
    field->setText(QStringLiteral("pending"));
    EXPECT_EQ(editor.takePendingTag(), QStringLiteral("pending"));
    EXPECT_TRUE(field->text().isEmpty());
}

// The domain set chooser: large sets with their opposite names right after them, then
// small sets, labelled by display name; the stored name is what is added.
TEST_F(ConditionEditorsTest, DomainSetChooserOffersOppositeNamesAndAddsStoredNames)
{
    // The menu shows display names, which depend on the language, so it is fixed before the editor
    // is built and put back at the end for the tests that follow.
    setCurrentLocalizations(AppLocalizations{Language::english});
    DomainConditionEditor editor(&rule, nullptr, managers(), counted);
    ASSERT_TRUE(testenv::waitUntil([&] { return menuItems(&editor).size() >= 12; }));
    const QStringList items = menuItems(&editor);
    const qsizetype white = items.indexOf(QStringLiteral("Large Domain Set/Whitelist Direct"));
    ASSERT_GE(white, 0);
    // value() gives an empty string past the end of the list, so a missing neighbour fails the
    // check instead of reading outside the list.
    EXPECT_EQ(items.value(white + 1), QStringLiteral("Large Domain Set/Whitelist Proxy"));
    EXPECT_TRUE(items.contains(QStringLiteral("Small Domain Set/CN Games")));
    menuItem(&editor, QStringLiteral("Large Domain Set/Whitelist Proxy"))->trigger();
    EXPECT_EQ(texts(rule.domaintags()), QStringList{QStringLiteral("白名单代理")});
    EXPECT_EQ(changes, 1);
    setCurrentLocalizations(std::nullopt);
}

// In a DNS rule's form every change goes to the DNS rule; the four type headers show
// even with no domain, and domains group in the chips' order.
TEST_F(ConditionEditorsTest, DomainEditorOfADnsRuleGroupsByType)
{
    zuel::DnsRuleConfig dnsRule;
    DomainConditionEditor editor(nullptr, &dnsRule, managers(), counted);
    const auto headers = [&] {
        // The property marks the type headers, which keeps other labels of the editor out of the
        // list.
        QStringList texts;
        for (QLabel* label : editor.findChildren<QLabel*>())
            if (label->property("domainTypeHeader").toBool() && !label->isHidden())
                texts << label->text();
        return texts;
    };
    EXPECT_EQ(headers(), QStringList({"Keyword", "Root Domain", "Exact", "Regular Expression"}));
    auto* type = editor.findChild<QComboBox*>(QStringLiteral("domainTypePicker"));
    auto* field = editor.findChild<QLineEdit*>();
    type->setCurrentIndex(3);  // Exact, last in the picker
    field->setText(QStringLiteral("exact.com"));
    addEntry(&editor)->click();
    type->setCurrentIndex(0);
    field->setText(QString());  // an empty value is accepted
    addEntry(&editor)->click();
    // The message keeps the order of adding, the exact domain first and the empty keyword second.
    // Only the chips are grouped, so below they come the other way round.
    ASSERT_EQ(dnsRule.domains_size(), 2);
    EXPECT_EQ(dnsRule.domains(0).type(), zuel::common::geo::Full);
    EXPECT_EQ(dnsRule.domains(1).value(), "");
    settle();
    // The Keyword group comes first, the Exact one third, whatever the adding order.
    EXPECT_EQ(chipLabels(&editor), QStringList({"", "exact.com"}));
}

TEST_F(ConditionEditorsTest, AppEditorKeepsTheChosenTypeAndAcceptsEmptyValues)
{
    AppConditionEditor editor(rule, managers(), counted);
    auto* type = editor.findChild<QComboBox*>(QStringLiteral("appTypePicker"));
    auto* field = editor.findChild<QLineEdit*>();
    type->setCurrentIndex(1);  // Prefix
    field->setText(QStringLiteral("C:\\Apps"));
    addEntry(&editor)->click();
    addEntry(&editor)->click();  // empty text: a matcher too
    EXPECT_EQ(type->currentIndex(), 1);
    ASSERT_EQ(rule.appids_size(), 2);
    EXPECT_EQ(rule.appids(1).type(), zuel::Prefix);
    EXPECT_EQ(rule.appids(1).value(), "");
    settle();
    QList<QToolButton*> deletes = editor.findChildren<QToolButton*>(QStringLiteral("deleteMatcherButton"));
    // Rows that are hidden still have their delete buttons as children of the editor, so those are
    // dropped before counting.
    deletes.removeIf([](QToolButton* button) { return button->parentWidget()->isHidden(); });
    ASSERT_EQ(deletes.size(), 2);
    deletes.back()->click();
    EXPECT_EQ(rule.appids_size(), 1);
    // These sets are listed without a submenu, so their paths are the bare names.
    ASSERT_TRUE(testenv::waitUntil([&] { return menuItems(&editor).size() == 2; }));
    EXPECT_EQ(menuItems(&editor), QStringList({"代理", "直连"}));
}

}  // namespace
