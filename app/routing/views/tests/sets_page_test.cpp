// The Set section and its forms offscreen over a real store file.

#include "app/base/views/entry_gestures.h"
#include "app/base/views/selectable_menu_chip.h"
#include "app/routing/views/sets/chip_flow_view.h"
#include "app/routing/views/sets/set_forms.h"
#include "app/routing/views/sets/sets_page.h"
#include "app/routing/views/tests/routing_views_fixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::testing;
using testenv::waitUntil;

namespace {

// Drives the set pages and their forms against a real store and checks what the widgets, the
// models and the stored rows say afterwards. The fixture seeds domain, app and IP sets before a
// test body runs; makePage then builds the page, and view() waits for the shown family to load, so
// chips, menus and entry lists are looked up after those two calls. Forms are opened through the
// family views, found again through the window or the recorded dialogs, and confirmed or rejected
// from code. The last two tests build editors and forms directly, with no page.
class SetsPageTest : public RoutingViewsTest {
protected:
    // Runs before any page exists, so the first load already sees these rows. Tests pick sets by
    // position, such as small[1] for a built-in domain set and sets()[1] for Work, so adding or
    // reordering names here changes what they act on.
    SetsPageTest()
    {
        for (const char* name : {"自定义直连", "GFW", "Mine"}) {
            store::AtomicDomainSetsCompanion set;
            set.name = QString::fromUtf8(name);
            testenv::get(store::managers(*database).atomicDomainSets().insert(set));
        }
        // Both names are written twice, as columns of the row and inside the stored config; keep
        // the two pairs equal.
        store::GreatDomainSetsCompanion large;
        large.name = QStringLiteral("黑名单代理");
        large.oppositeName = std::optional<QString>(QStringLiteral("黑名单直连"));
        store::GreatDomainSetConfig config;
        config.set_name("黑名单代理");
        config.set_oppositename("黑名单直连");
        large.set = config;
        testenv::get(store::managers(*database).greatDomainSets().insert(large));
        for (const char* name : {"代理", "Work"}) {
            store::AppSetsCompanion set;
            set.name = QString::fromUtf8(name);
            testenv::get(store::managers(*database).appSets().insert(set));
        }
        store::AtomicIpSetsCompanion ip;
        ip.name = QStringLiteral("CN");
        testenv::get(store::managers(*database).atomicIpSets().insert(ip));
        // The page is created with this window as its parent, and a Qt child counts as visible
        // only while its parent is shown, so the window has to come up first.
        window.resize(800, 700);
        window.show();
    }
    // Destroys the page while dialogs and geoDataRuns still exist, because the callbacks it was
    // given write to both. Member order alone would destroy those two before the page.
    ~SetsPageTest() override { page.reset(); }

    // The geo data callback counts its calls and returns a finished future, so a save that asks
    // for it does not wait. The last callback records each dialog it is handed, which is how a
    // test reaches a form it did not create.
    SetsPageServices services()
    {
        return SetsPageServices{SetListServices{store::managers(*database), {}, {}, {}},
                                [this] {
                                    ++geoDataRuns;
                                    return QtFuture::makeReadyFuture();
                                },
                                FormDialogHost{&window, &layout, nullptr}, [this](QDialog* dialog) { dialogs.push_back(dialog); }};
    }
    // A second call builds the new page before the old one is destroyed, and views or chips taken
    // from the old page dangle afterwards.
    SetsPage& makePage()
    {
        page = std::make_unique<SetsPage>(services(), &window);
        page->resize(800, 700);
        page->show();
        return *page;
    }
    // Gives null when the page shows another family, so callers assert on the result. Otherwise it
    // waits for the model to load; a timeout fails an expectation but still returns the view.
    template <typename View>
    View* view()
    {
        auto* shown = qobject_cast<View*>(page->familyView());
        if (shown) {
            EXPECT_TRUE(waitUntil([&] { return shown->model().isLoaded(); }));
        }
        return shown;
    }
    // Matches the displayed text, not the stored name: the app set stored as 代理 is found as
    // "Proxy". menuOf dereferences its argument, so the text passed in has to exist on the page.
    SelectableMenuChip* chip(const QString& text) const
    {
        for (SelectableMenuChip* c : page->findChildren<SelectableMenuChip*>())
            if (c->text() == text)
                return c;
        return nullptr;
    }
    // The texts of a chip's menu.
    QStringList menuOf(SelectableMenuChip* c)
    {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), c->mapToGlobal(QPoint(2, 2)));
        QStringList texts;
        // Queued before the event is sent, because a menu that runs its own event loop would keep
        // sendEvent from returning until something closes it. If the menu does not block, settle()
        // below lets the timer fire while texts is still in scope.
        QTimer::singleShot(0, [&] {
            // With no open menu the list stays empty, which is how a test sees that a chip offers
            // no actions.
            if (QMenu* menu = c->gestures().openMenu()) {
                for (QAction* action : menu->actions())
                    texts << action->text();
                menu->close();
            }
        });
        QCoreApplication::sendEvent(c, &event);
        settle();
        return texts;
    }
    // Skips hidden dialogs, since a closed one can remain a child of the window until it is
    // deleted.
    QDialog* openFormDialog() const
    {
        for (QDialog* dialog : window.findChildren<QDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Declared before page so that it is destroyed after it; the other way round the window would
    // delete its child page and the unique_ptr would delete it again.
    QWidget window;
    std::unique_ptr<SetsPage> page;
    // QPointer entries turn null once Qt deletes their dialog, so a test can look at an old entry
    // without touching freed memory.
    std::vector<QPointer<QDialog>> dialogs;
    int geoDataRuns = 0;
};

}  // namespace

// Built-in sets keep their limits: no delete and no editor for the built-in large
// set, no Delete on built-in small sets, neither on the built-in app sets.
TEST_F(SetsPageTest, BuiltInSetsWithholdTheirActions)
{
    makePage();
    auto* domains = view<DomainSetsView>();
    ASSERT_TRUE(domains);
    QToolButton* del = page->findChild<QToolButton*>(QStringLiteral("deleteSet"));
    ASSERT_TRUE(del);
    EXPECT_FALSE(del->isEnabled());
    QWidget* tile = page->findChild<QWidget*>(QStringLiteral("largeSetTile"));
    QTest::mouseClick(tile, Qt::LeftButton);
    // Gives a wrongly opened editor time to appear; without it the next check could pass too
    // early.
    settle();
    EXPECT_FALSE(openFormDialog());
    EXPECT_EQ(menuOf(chip(QStringLiteral("GFW"))), QStringList{"Edit"});
    EXPECT_EQ(menuOf(chip(QStringLiteral("Mine"))), (QStringList{"Delete", "Edit"}));
    // The small-set editor of a built-in set opens without Save.
    domains->editAtomicDomainSet(domains->model().lists().small[1], false);
    ASSERT_TRUE(waitUntil([&] { return openFormDialog(); }));
    QDialog* dialog = openFormDialog();
    // A Save button that exists but is hidden counts as absent, so the form may either leave it
    // out or hide it.
    bool hasSave = false;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        hasSave |= button->text() == QStringLiteral("Save") && button->isVisible();
    EXPECT_FALSE(hasSave);
    // The heading may be the window title or a label inside the dialog, so both are collected
    // before the check.
    QStringList titles{dialog->windowTitle()};
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        titles << label->text();
    EXPECT_THAT(titles, ::testing::Contains(QStringLiteral("Edit Small Domain Set")));
    dialog->reject();

    page->showCategory(RouteCategory::app);
    // Besides checking the type, this waits for the app sets to load, so their chips exist for the
    // two lookups that follow.
    ASSERT_TRUE(view<AppSetsView>());
    EXPECT_EQ(menuOf(chip(QStringLiteral("Proxy"))), QStringList{});
    EXPECT_EQ(menuOf(chip(QStringLiteral("Work"))), (QStringList{"Delete", "Edit"}));
}

// The large set's title carries its mutually exclusive name; each family shows its
// first small set's entries; switching families loads again.
TEST_F(SetsPageTest, FamiliesLoadAgainAndSelectTheirFirstSet)
{
    makePage();
    auto* domains = view<DomainSetsView>();
    ASSERT_TRUE(domains);
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Blacklist Proxy ↔ Blacklist Direct")));
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Include：")));
    ASSERT_TRUE(domains->entryList());
    EXPECT_EQ(domains->entryList()->entries().setName(), QStringLiteral("自定义直连"));
    domains->model().select(QStringLiteral("Mine"));
    EXPECT_EQ(domains->entryList()->entries().setName(), QStringLiteral("Mine"));

    // Inserted behind the page's back: the new row can show up only if the page reads the store
    // again.
    store::AtomicDomainSetsCompanion later;
    later.name = QStringLiteral("Later");
    testenv::get(store::managers(*database).atomicDomainSets().insert(later));
    page->showCategory(RouteCategory::ip);
    ASSERT_TRUE(view<IpSetsView>());
    page->showCategory(RouteCategory::domain);
    // Fetched anew instead of reusing the earlier pointer, as the switch may have replaced the
    // view and view() also waits for the load.
    domains = view<DomainSetsView>();
    // Three seeded small sets plus Later. The selection is back on the first set although Mine was
    // selected before the switch.
    EXPECT_EQ(domains->model().lists().small.size(), 4);
    EXPECT_EQ(domains->model().selected(), QStringLiteral("自定义直连"));
}

// After a delete or a rename the entry list names a set that exists.
TEST_F(SetsPageTest, SelectionFollowsDeleteAndRename)
{
    makePage();
    page->showCategory(RouteCategory::app);
    auto* apps = view<AppSetsView>();
    ASSERT_TRUE(apps);
    // Selecting the set before its rename and delete is what makes the later selection checks
    // meaningful.
    apps->model().select(QStringLiteral("Work"));
    apps->editAppSet(apps->model().sets()[1]);
    ASSERT_FALSE(dialogs.empty());
    auto* dialog = qobject_cast<SetNameDialog*>(dialogs.back().data());
    ASSERT_TRUE(dialog);
    // A taken name keeps the dialog open with its input and the message.
    dialog->name().edit()->setText(QStringLiteral("代理"));
    dialog->confirm();
    ASSERT_TRUE(waitUntil([&] { return !dialog->errorText().isEmpty(); }));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Set name cannot be duplicated"));
    EXPECT_EQ(dialog->name().text(), QStringLiteral("代理"));
    dialog->name().edit()->setText(QStringLiteral("Office"));
    dialog->urls().field()->setText(QStringLiteral("https://example.com/apps"));
    dialog->urls().addTyped();
    // An accepted dialog may already be deleted when the wait looks at it, so a null pointer
    // counts as closed just like the Accepted result.
    QPointer<SetNameDialog> closing(dialog);
    dialog->confirm();
    ASSERT_TRUE(waitUntil([&] { return !closing || closing->result() == QDialog::Accepted; }));
    EXPECT_EQ(apps->model().selected(), QStringLiteral("Office"));
    EXPECT_EQ(apps->entryList()->entries().setName(), QStringLiteral("Office"));
    // Two confirms but one run: the attempt refused for its taken name did not ask for geo data.
    EXPECT_EQ(geoDataRuns, 1);
    // Reads the row from the store, so the check covers what was written and not just what the
    // model holds.
    const auto row =
        testenv::get(store::managers(*database).appSets().where([](const auto& f) { return f.name == QStringLiteral("Office"); }).getOne());
    EXPECT_EQ(row.clashRuleUrls, QStringList{"https://example.com/apps"});

    apps->deleteAppSet(apps->model().sets()[1]);
    ASSERT_TRUE(waitUntil([&] { return apps->model().sets().size() == 1; }));
    EXPECT_EQ(apps->model().selected(), QStringLiteral("代理"));
    EXPECT_EQ(apps->entryList()->entries().setName(), QStringLiteral("代理"));
}

// The URL editor adds only new, valid https addresses, by its button and when the
// enclosing form saves.
TEST_F(SetsPageTest, ClashRuleUrlsEditorAddsValidUrlsOnce)
{
    auto urls = std::make_shared<QStringList>();
    ClashRuleUrlsEditor editor(urls, &window);
    // The cases share one editor and one list, so each expectation includes the earlier additions:
    // the first three leave the list empty, the fourth adds an address, its repeat changes
    // nothing, and the sixth makes two.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},
        {"http://example.com/r", {}},
        {"https://localhost/r", {}},
        {"https://example.com/r", {"https://example.com/r"}},
        {"https://example.com/r", {"https://example.com/r"}},  // listed already
        {"https://b.example/r", {"https://example.com/r", "https://b.example/r"}},
    };
    for (const auto& [text, expected] : cases) {
        editor.field()->setText(QString::fromUtf8(text));
        editor.addTyped();
        EXPECT_EQ(*urls, expected) << text;
    }
    editor.field()->setText(QStringLiteral("https://c.example/r"));
    // The first call adds the typed address as the third entry. The field keeps its text, so the
    // second call meets the same address again and the size has to stay 3.
    editor.takePending();
    editor.takePending();
    EXPECT_EQ(urls->size(), 3);
    EXPECT_EQ(editor.field()->text(), QStringLiteral("https://c.example/r"));  // not cleared
}

// A code left typed in is saved by the domain form and lost by the IP form; an empty
// name is refused under the field.
TEST_F(SetsPageTest, SmallSetFormsBuildTheirResults)
{
    AtomicDomainSetForm domain(std::nullopt, store::managers(*database), &window);
    EXPECT_FALSE(domain.buildResult());
    // The surrounding spaces are expected back unchanged, so the form must not trim names.
    domain.name().edit()->setText(QStringLiteral(" spaced "));
    domain.codeField()->setText(QStringLiteral("cn"));
    const auto built = domain.buildResult();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->name, QStringLiteral(" spaced "));
    EXPECT_EQ(built->geositeConfig->codes_size(), 1);
    EXPECT_TRUE(built->useBloomFilter);
    EXPECT_EQ(built->clashRuleUrls, QStringList());

    // A stored set with inverse on shows that editing carries over values the test never touches.
    store::AtomicIpSet stored;
    stored.name = QStringLiteral("CN");
    stored.inverse = true;
    AtomicIpSetForm ip(stored, store::managers(*database), &window);
    ip.codeField()->setText(QStringLiteral("cn"));
    const auto ipBuilt = ip.buildResult();
    ASSERT_TRUE(ipBuilt);
    EXPECT_EQ(ipBuilt->geoIpConfig->codes_size(), 0);
    EXPECT_TRUE(ipBuilt->inverse);

    // Traced: GFW is included (1 in), CN excluded (1 out), CN included and taken off the other
    // side (2 in, 0 out), then GFW again, which is not merged (3 in).
    GreatDomainSetForm great(std::nullopt, store::managers(*database), &window);
    great.include(QStringLiteral("GFW"));
    great.exclude(QStringLiteral("CN"));
    great.include(QStringLiteral("CN"));  // moves from Exclude
    great.include(QStringLiteral("GFW"));  // a second chip
    EXPECT_EQ(great.working().innames_size(), 3);
    EXPECT_EQ(great.working().exnames_size(), 0);
}
