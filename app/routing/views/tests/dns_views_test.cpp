// The DNS section and a custom mode's DNS rules on screen, over a real store file: the
// grid, the server forms in their dialogs (closing only once stored) and the rule list
// under the router rules, written through the Mode section.

#include "app/base/views/choice_chip.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/routing/views/dns/dns_rule_form.h"
#include "app/routing/views/dns/dns_rule_list_editor.h"
#include "app/routing/views/dns/dns_server_form.h"
#include "app/routing/views/dns/dns_server_list.h"
#include "app/routing/views/dns/dns_server_views.h"
#include "app/routing/views/dns/dns_type_condition.h"
#include "app/routing/views/dns/masonry_layout.h"
#include "app/routing/views/rule_list/router_rule_list_editor.h"
#include "app/routing/views/tests/routing_views_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <set>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::testing;
using testenv::waitUntil;

namespace {

// The form dialog showing now (closed ones may linger until deleted).
QWidget* openFormDialog(const QWidget& window)
{
    // The last visible dialog found wins. If none shows up before the wait runs out the result
    // stays null, which callers check with ASSERT_TRUE before they use it.
    QWidget* dialog = nullptr;
    waitUntil([&] {
        for (QWidget* candidate : window.findChildren<QWidget*>(QStringLiteral("formDialog")))
            if (candidate->isVisible())
                dialog = candidate;
        return dialog != nullptr;
    });
    return dialog;
}

DnsRuleForm* ruleForm(const QWidget* dialog)
{
    // The cast is not checked at run time: it relies on this object name being given to a
    // DnsRuleForm and nothing else. A dialog without such a child gives null.
    return static_cast<DnsRuleForm*>(dialog->findChild<QWidget*>(QStringLiteral("dnsRuleForm")));
}

// A tile of a fixed height.
class Block : public QWidget {
public:
    explicit Block(int height) : m_height(height) {}
    // The width of 50 has no effect on the result: arrange() makes a tile as wide as its column,
    // even in the case that is just 40 wide.
    QSize sizeHint() const override { return QSize(50, m_height); }

private:
    int m_height;
};

TEST(MasonryLayoutTest, ColumnsByWidthAndTilesUnderTheShortestColumn)
{
    QWidget host;
    auto* grid = new MasonryLayout(&host);
    for (const int height : {100, 20, 20, 20, 20, 20})
        grid->addWidget(new Block(height));
    struct Case {
        int width;
        int columns;
    };
    // A column is added for each full 300 of width, with the gaps left out of that sum: 599 still
    // gives one column and 600 gives two. The gaps of 4 are then taken from the columns, so at 600
    // each is (600 - 4) / 2 = 298 wide and at 900 each is (900 - 8) / 3 = 297. Below 300 there is
    // still one column.
    for (const Case& c : {Case{299, 1}, Case{300, 1}, Case{599, 1}, Case{600, 2}, Case{900, 3}, Case{40, 1}}) {
        SCOPED_TRACE(c.width);
        const std::vector<QRect> placed = grid->arrange(c.width);
        // Tiles of one column share their left edge, so the number of different edges is the
        // number of columns in use. Six tiles are enough to reach all three.
        std::set<int> lefts;
        for (const QRect& rect : placed) {
            lefts.insert(rect.left());
            EXPECT_LE(rect.right(), c.width - 1) << "inside the width";
        }
        EXPECT_EQ(int(lefts.size()), c.columns);
        EXPECT_EQ(placed[0].width(), (c.width - 4 * (c.columns - 1)) / c.columns);
    }
    // Two columns: the tall first tile keeps its column lowest, so the short ones go
    // under each other in the second column, 4 apart, while it ends higher.
    const std::vector<QRect> placed = grid->arrange(600);
    // The second column starts at 298 + 4 = 302. Each short tile takes 20 and a gap of 4, so they
    // start at 0, 24, 48, 72 and 96, and the last one ends at 116.
    EXPECT_EQ(placed[1].topLeft(), QPoint(302, 0));
    EXPECT_EQ(placed[2].top(), 24);
    EXPECT_EQ(placed[4].top(), 72);
    EXPECT_EQ(placed[5].topLeft(), QPoint(302, 96)) << "96 is above the first column's 104";
    EXPECT_EQ(grid->heightForWidth(600), 116 + 70) << "the lowest tile end and the free space below it";
    grid->addWidget(new Block(10));
    // The next free place is at 100 + 4 = 104 in the first column and at 116 + 4 = 120 in the
    // second, so the seventh tile goes to the left.
    EXPECT_EQ(grid->arrange(600)[6].topLeft(), QPoint(0, 104)) << "now the first column ends higher";
}

// The server grid over the fixture's store. Its dialogs are opened over formWindow and not over
// the list, which is why openDialog() searches there.
class DnsSectionTest : public RoutingViewsTest {
protected:
    DnsServerList& makeList()
    {
        list = std::make_unique<DnsServerList>(store::managers(*database), FormDialogHost{&formWindow, &layout, nullptr});
        list->resize(900, 700);
        list->show();
        // Returns once the first load has ended, failed or not, so a test can count tiles at once.
        // Servers stored before this call are in that load.
        EXPECT_TRUE(waitUntil([&] { return !list->model().isLoading(); }));
        return *list;
    }
    // Writes a server straight to the store without the form and its checks, and waits for the
    // insert. The name goes into the row and into the message, which both carry one.
    void storeServer(const char* name, const char* address)
    {
        store::DnsServersCompanion values;
        values.name = QString::fromUtf8(name);
        zuel::DnsServerConfig config;
        config.set_name(name);
        config.mutable_plaindnsserver()->add_addresses(address);
        values.dnsServer = config;
        testenv::get(store::managers(*database).dnsServers().insert(values));
    }
    QWidget* openDialog() { return openFormDialog(formWindow); }
    // Finds the button by its caption, so the text must match the language in use. With no such
    // button nothing is clicked, and the test fails at its next check instead of here.
    static void press(QWidget* dialog, const QString& text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                QTest::mouseClick(b, Qt::LeftButton);
    }
    static QString dialogError(QWidget* dialog)
    {
        // Gives an empty string both when there is no error label and when it is hidden, so an old
        // message that is no longer shown does not count as an error.
        const auto* error = dialog->findChild<QLabel*>(QStringLiteral("formError"));
        return error && error->isVisibleTo(dialog) ? error->text() : QString();
    }
    QStringList storedNames()
    {
        // Reads the table itself, which holds the user's servers alone. The three defaults have
        // tiles but no rows, so this list is empty while the grid shows three tiles.
        QStringList names;
        for (const store::DnsServer& row : testenv::get(store::managers(*database).dnsServers().getAll()))
            names << row.name;
        return names;
    }

    std::unique_ptr<DnsServerList> list;
};

TEST_F(DnsSectionTest, DefaultsAloneCanNeitherBeEditedNorDeleted)
{
    makeList();
    const QList<DnsServerTile*> tiles = list->tiles();
    ASSERT_EQ(tiles.size(), 3);
    for (DnsServerTile* tile : tiles) {
        EXPECT_FALSE(tile->hasDeleteButton());
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    // Lets pending events run first, so that a dialog opened late by one of the clicks would be
    // found by the check below.
    testenv::drainEvents();
    EXPECT_FALSE(formWindow.findChild<QWidget*>(QStringLiteral("formDialog")));
    // Three columns at 900: the defaults side by side.
    EXPECT_EQ(tiles[0]->y(), tiles[2]->y());
    EXPECT_LT(tiles[0]->x(), tiles[1]->x());
}

// A refused name keeps the dialog open with what was typed; the next Save stores it,
// and only then the tile appears.
TEST_F(DnsSectionTest, AddKeepsTheTypedServerOnARefusedName)
{
    makeList();
    QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("addDnsServer")), Qt::LeftButton);
    QWidget* dialog = openDialog();
    ASSERT_TRUE(dialog);
    // This is the name of a default server. It has no row in the table, yet it counts as taken.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("dnsServerName")), QStringLiteral("Fake DNS Server"));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("dnsServerAddress")), QStringLiteral("9.9.9.9:+53"));
    press(dialog, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return dialogError(dialog) == QStringLiteral("Duplicate DNS server name"); }));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("dnsServerAddress"))->text(), QStringLiteral("9.9.9.9:+53"));
    EXPECT_EQ(list->tiles().size(), 3);
    EXPECT_TRUE(storedNames().isEmpty());

    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("dnsServerName"));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("quad nine"));
    // The pointer turns null when the dialog is deleted, so the wait below ends whether the dialog
    // is just hidden or already gone.
    QPointer<QWidget> open(dialog);
    press(dialog, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_EQ(storedNames(), QStringList({"quad nine"}));
    ASSERT_EQ(list->tiles().size(), 4);
    // The defaults take the places 0 to 2, so the first user server is at 3.
    EXPECT_TRUE(list->tiles()[3]->hasDeleteButton());
    EXPECT_EQ(list->model().servers()[3].dnsServer.plaindnsserver().addresses(0), "9.9.9.9:53");
}

TEST_F(DnsSectionTest, TapEditsAndTheButtonDeletesAUserServer)
{
    storeServer("first", "1.1.1.1:53");
    storeServer("second", "2.2.2.2:53");
    makeList();
    ASSERT_EQ(list->tiles().size(), 5);

    // Tile 4 is the second user server, after three defaults and "first". The point lies off the
    // delete button, so the click opens the form.
    QTest::mouseClick(list->tiles()[4], Qt::LeftButton, {}, QPoint(20, 40));
    QWidget* dialog = openDialog();
    ASSERT_TRUE(dialog);
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("dnsServerName"));
    EXPECT_EQ(name->text(), QStringLiteral("second"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("dnsServerAddress"))->text(), QStringLiteral("2.2.2.2:53"));
    name->clear();
    // The name of another user server is refused on an edit too, and the dialog stays open for the
    // next try.
    QTest::keyClicks(name, QStringLiteral("first"));
    press(dialog, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return dialogError(dialog) == QStringLiteral("Duplicate DNS server name"); }));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("renamed"));
    QPointer<QWidget> open(dialog);
    press(dialog, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_EQ(storedNames(), QStringList({"first", "renamed"}));
    EXPECT_EQ(list->model().servers()[4].name, QStringLiteral("renamed")) << "in its place";

    // Clicks the middle of the button's area within the tile of "first", which sends the same kind
    // of click to the delete action instead of the form.
    QTest::mouseClick(list->tiles()[3], Qt::LeftButton, {}, list->tiles()[3]->deleteButtonRect().center());
    ASSERT_TRUE(waitUntil([&] { return list->tiles().size() == 4; }));
    EXPECT_EQ(storedNames(), QStringList({"renamed"}));
    // The dialog of the edit above may still exist although it is closed, so finding one is no
    // failure unless it is visible.
    EXPECT_FALSE(formWindow.findChild<QWidget*>(QStringLiteral("formDialog")) &&
                 formWindow.findChild<QWidget*>(QStringLiteral("formDialog"))->isVisible())
        << "the delete button opens no form";
}

TEST_F(DnsSectionTest, FailedLoadShowsItsErrorAboveTheDefaults)
{
    // The table is dropped before the list is made, so that its first load is the one that fails.
    // The defaults are still shown because they do not come from this table.
    testenv::waitFor(database->run([](store::Connection& c) { c.execute(QStringLiteral("DROP TABLE dns_servers")); }));
    makeList();
    const auto* error = list->findChild<QLabel*>(QStringLiteral("dnsServersError"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisibleTo(list.get()));
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Failed to load DNS servers: ")));
    EXPECT_EQ(list->tiles().size(), 3);
}

// Switching the kind shows that kind's field and keeps the address text typed.
TEST_F(DnsSectionTest, FormShowsTheFieldOfTheKindChosen)
{
    // Without a server to edit the form starts empty and as the plain kind.
    DnsServerForm form(std::nullopt);
    form.show();
    const auto visible = [&](const char* name) { return form.findChild<QLineEdit*>(QString::fromLatin1(name))->isVisibleTo(&form); };
    EXPECT_EQ(form.state().type, DnsServerType::plain);
    EXPECT_TRUE(visible("dnsServerAddress"));
    EXPECT_TRUE(visible("dnsServerClientIp"));
    EXPECT_FALSE(visible("dnsServerPools"));
    // The text ends in a comma, so it is not a finished list. It must come back unchanged after
    // the switch to the fake kind and on to DoH, which shows that switching neither drops nor
    // tidies it.
    QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("dnsServerAddress")), QStringLiteral("1.1.1.1:53,"));
    form.chooseType(DnsServerType::fake);
    EXPECT_TRUE(visible("dnsServerPools"));
    EXPECT_FALSE(visible("dnsServerAddress"));
    EXPECT_FALSE(visible("dnsServerClientIp"));
    form.chooseType(DnsServerType::doh);
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("dnsServerAddress"))->text(), QStringLiteral("1.1.1.1:53,"));
    form.chooseType(DnsServerType::tls);
    // The text carried over from the plain kind is no valid address for TLS, so no result is built
    // and the form shows why.
    EXPECT_FALSE(form.buildResult());
    bool shown = false;
    for (const QLabel* label : form.findChildren<QLabel*>())
        shown |= label->isVisibleTo(&form) && label->text() == QStringLiteral("Invalid Address");
    EXPECT_TRUE(shown);
}

// The DNS rules of a custom mode under its router rules, stored through the Mode section.
class DnsRulesTest : public RoutingViewsTest {
protected:
    DnsRuleListEditor* openMode(const QString& name)
    {
        // Shows the whole Mode section and picks the mode by clicking its chip, so that edits in
        // the rule lists are stored by the same path as in the app. Gives nullptr when the chip
        // does not appear or the mode does not open in time.
        view = std::make_unique<RouteModesView>(modesContext());
        view->resize(1000, 800);
        view->show();
        // Looked up anew on each call, as the chips are not there until the modes have been
        // loaded.
        const auto chip = [&]() -> ChoiceChip* {
            for (ChoiceChip* c : view->findChildren<ChoiceChip*>())
                if (c->text() == name)
                    return c;
            return nullptr;
        };
        if (!waitUntil([&] { return chip() != nullptr; }))
            return nullptr;
        QTest::mouseClick(chip(), Qt::LeftButton);
        auto* editor = view->findChild<DnsRuleListEditor*>();
        auto* routerRules = view->findChild<RouterRuleListEditor*>();
        // A visible editor is not enough, since the section may still be showing another mode. The
        // router rule list naming the chosen mode tells that the switch is done.
        return editor && waitUntil([&] { return editor->isVisibleTo(view.get()) && routerRules->mode().name == name; }) ? editor : nullptr;
    }
    QWidget* openDialog() { return openFormDialog(formWindow); }
    // Names the rule, picks the offered server at `server` and saves; waits for the dialog to go.
    bool saveRule(QWidget* dialog, const QString& name, int server)
    {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("dnsRuleNameField"));
        field->clear();
        QTest::keyClicks(field, name);
        DnsRuleForm* form = ruleForm(dialog);
        // A negative index leaves the server choice as the form has it. Otherwise the index counts
        // the servers as the picker offers them: 0 is the fake one, 1 the default proxy one and 2
        // the default direct one.
        if (server >= 0)
            form->state().chooseServer(server);
        QPointer<QWidget> open(dialog);
        press(dialog, QStringLiteral("Save"));
        // False means the dialog was still open when the wait ran out, as after a refused save.
        return waitUntil([&] { return !open || !open->isVisible(); });
    }
    static void press(QWidget* dialog, const QString& text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                QTest::mouseClick(b, Qt::LeftButton);
    }
    static QStringList names(const zuel::DnsRules& rules)
    {
        QStringList list;
        for (const zuel::DnsRuleConfig& rule : rules.rules())
            list << QString::fromStdString(rule.rulename());
        return list;
    }
    store::CustomRouteMode storeModeWithDns(const QString& name, const QStringList& ruleNames)
    {
        // Stores the mode first and then updates its row, with the DNS rules as the one value set.
        // The rules are given the default proxy server, so a form opened on one of them starts
        // with that server chosen.
        store::CustomRouteMode row = storeMode(name);
        for (const QString& ruleName : ruleNames) {
            zuel::DnsRuleConfig* rule = row.dnsRules.edit().add_rules();
            rule->set_rulename(ruleName.toStdString());
            rule->set_dnsservername(kDefaultProxyDnsServerName);
        }
        store::CustomRouteModesCompanion values;
        values.dnsRules = row.dnsRules;
        testenv::get(store::managers(*database).customRouteModes().byId(row.id).update(values));
        return row;
    }

    std::unique_ptr<RouteModesView> view;
};

TEST_F(DnsRulesTest, NewRulesGoFirstAndEveryChangeIsStored)
{
    storeModeWithDns(QStringLiteral("mine"), {});
    DnsRuleListEditor* editor = openMode(QStringLiteral("mine"));
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->findChild<QFrame*>(QStringLiteral("dnsRuleListFrame"))->isVisibleTo(editor)) << "no rules: only the button";

    // A new rule goes to the top, so adding "first" and then "second" gives second, first. Server
    // 2 is the default direct one, which is checked in the store below.
    for (const char* name : {"first", "second"}) {
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("addDnsRule")), Qt::LeftButton);
        QWidget* dialog = openDialog();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(saveRule(dialog, QString::fromUtf8(name), 2));
    }
    EXPECT_EQ(names(editor->rules()), QStringList({"second", "first"}));
    // The editor shows the new rules at once, but the write ends later, so the store is polled.
    ASSERT_TRUE(waitUntil([&] { return names(stored(QStringLiteral("mine"))->dnsRules) == QStringList({"second", "first"}); }));
    EXPECT_EQ(stored(QStringLiteral("mine"))->dnsRules->rules(0).dnsservername(), kDefaultDirectDnsServerName);

    // A router rule edit afterwards keeps the DNS rules, and a DNS edit the router rules.
    auto* routerRules = view->findChild<RouterRuleListEditor*>();
    // Takes away the rule the mode was stored with, so that the one added below is the only router
    // rule left to compare.
    routerRules->deleteRule(0);
    ASSERT_EQ(forms.size(), 0u);
    QTest::mouseClick(routerRules->findChild<QPushButton*>(QStringLiteral("addRouterRule")), Qt::LeftButton);
    ASSERT_EQ(forms.size(), 1u);
    // Stands in for the router rule form: the fixture collects the form requests, and calling
    // store does what saving such a form would. Deleting a rule asks for no form, hence the zero
    // before.
    testenv::get(forms.front().store(namedRule("router rule")));
    // The target is a gap counted before the rule is taken out: with two rules, 2 is the place
    // after the last. "second" therefore moves from the top to the end.
    editor->moveRule(0, 2);
    ASSERT_TRUE(waitUntil([&] { return names(stored(QStringLiteral("mine"))->dnsRules) == QStringList({"first", "second"}); }));
    EXPECT_EQ(ruleNames(stored(QStringLiteral("mine"))->routerConfig), QStringList({"router rule"}));

    // The second call comes without waiting for the first to be stored and again means the top
    // rule, which by then is the former second one. The editor must therefore go by its own
    // current list and not by the store.
    editor->deleteRule(0);
    editor->deleteRule(0);
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("mine"))->dnsRules->rules_size() == 0; }));
    EXPECT_FALSE(editor->findChild<QFrame*>(QStringLiteral("dnsRuleListFrame"))->isVisibleTo(editor));
    EXPECT_EQ(ruleNames(stored(QStringLiteral("mine"))->routerConfig), QStringList({"router rule"}));
}

// The edit form works on a copy: conditions changed and then cancelled leave the rule.
TEST_F(DnsRulesTest, CancelledEditLeavesTheRule)
{
    storeModeWithDns(QStringLiteral("mine"), {QStringLiteral("only")});
    DnsRuleListEditor* editor = openMode(QStringLiteral("mine"));
    ASSERT_TRUE(editor);
    editor->editRule(0);
    QWidget* dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto* form = ruleForm(dialog);
    // Place 1 is the default proxy server, the one storeModeWithDns() gave the rule.
    EXPECT_EQ(form->state().chosenServer(), std::optional<int>(1));
    auto* types = dialog->findChild<DnsTypeCondition*>();
    // The types are kept in the order they were ticked, so AAAA is first in the form's rule. Both
    // belong to one condition, so the counter shows 1 and not 2.
    types->toggle(zuel::DnsType_AAAA);
    types->toggle(zuel::DnsType_A);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("enabledConditions"))->text(), QStringLiteral("Enabled conditions: 1"));
    EXPECT_TRUE(types->menu()->actions()[0]->isChecked());
    ASSERT_EQ(form->state().rule().includedtypes_size(), 2);
    EXPECT_EQ(form->state().rule().includedtypes(0), zuel::DnsType_AAAA);
    press(dialog, QStringLiteral("Cancel"));
    // Gives a write started by mistake the chance to run, so that the checks of the editor's rules
    // and of the store would see it.
    testenv::drainEvents();
    EXPECT_EQ(editor->rules().rules(0).includedtypes_size(), 0);
    EXPECT_EQ(stored(QStringLiteral("mine"))->dnsRules->rules(0).includedtypes_size(), 0);
}

// Save with an empty name and no server shows only the name's message; a refused
// write keeps the form open with its input.
TEST_F(DnsRulesTest, NameErrorFirstAndARefusedWriteKeepsTheForm)
{
    storeModeWithDns(QStringLiteral("mine"), {});
    DnsRuleListEditor* editor = openMode(QStringLiteral("mine"));
    ASSERT_TRUE(editor);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("addDnsRule")), Qt::LeftButton);
    QWidget* dialog = openDialog();
    ASSERT_TRUE(dialog);
    // Collects the label texts that can be seen, since a message that does not apply may be
    // present but hidden.
    const auto visibleTexts = [&] {
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisibleTo(dialog))
                texts << label->text();
        return texts;
    };
    auto* servers = dialog->findChild<QComboBox*>(QStringLiteral("dnsServerPicker"));
    // The picker is filled after the dialog opens. With no user servers it offers just the three
    // defaults.
    ASSERT_TRUE(waitUntil([&] { return servers->count() == 3; }));
    EXPECT_EQ(servers->itemText(0), QStringLiteral("Fake DNS Server"));
    EXPECT_EQ(servers->itemText(2), QStringLiteral("Default Direct DNS Server"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("enabledConditions"))->text(), QStringLiteral("Enabled conditions: 0"));
    press(dialog, QStringLiteral("Save"));
    EXPECT_THAT(visibleTexts(), ::testing::Contains(QStringLiteral("Please enter rule name")));
    EXPECT_THAT(visibleTexts(), ::testing::Not(::testing::Contains(QStringLiteral("Select at least one dns server"))));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("dnsRuleNameField")), QStringLiteral("named"));
    // With the name given, the check reaches the server, and the message about the name must go
    // away.
    press(dialog, QStringLiteral("Save"));
    EXPECT_THAT(visibleTexts(), ::testing::Contains(QStringLiteral("Select at least one dns server")));
    EXPECT_THAT(visibleTexts(), ::testing::Not(::testing::Contains(QStringLiteral("Please enter rule name"))));

    // The trigger makes SQLite abort any update of a mode's row, so the failure comes from the
    // store and not from the form's own checks. It is added after the mode was stored and opened,
    // as storing it with storeModeWithDns() takes an update too.
    testenv::waitFor(database->run([](store::Connection& c) {
        c.execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON custom_route_modes BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    }));
    // Fills the last missing input, so that this Save passes the form's checks and reaches the
    // refused write.
    ruleForm(dialog)->state().chooseServer(0);
    press(dialog, QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] {
        const auto* error = dialog->findChild<QLabel*>(QStringLiteral("formError"));
        // The text of the trigger must be part of the message, which shows that the reason given
        // by the database gets through to the user.
        return error && error->isVisibleTo(dialog) && error->text().contains(QStringLiteral("refused by the test"));
    }));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("dnsRuleNameField"))->text(), QStringLiteral("named"));
    EXPECT_EQ(stored(QStringLiteral("mine"))->dnsRules->rules_size(), 0);
}

}  // namespace
