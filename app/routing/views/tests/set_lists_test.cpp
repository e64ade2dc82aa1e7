// The entry lists of the Simple form over a real store file, the development core
// connected through the real core controller, and the core's own rule file parser.

#include "app/base/app_directories.h"
#include "app/core_control/api_client/core_client.h"
#include "app/routing/rules/set_entry_text.h"
#include "app/routing/views/sets/chip_flow_view.h"
#include "app/routing/views/sets/custom_entry_lists.h"
#include "app/routing/views/tests/routing_views_fixture.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::testing;
using testenv::waitUntil;
using zuel::common::geo::Domain;

namespace {

Domain domainOf(zuel::common::geo::DomainType type, const char* value)
{
    Domain domain;
    domain.set_type(type);
    domain.set_value(value);
    return domain;
}

// Group labels are items too, so for a domain list the result holds the four label texts among the
// entries.
QStringList itemTexts(const SetEntryList& list)
{
    QStringList texts;
    for (const EntryItem& item : list.model().items())
        texts << item.text;
    return texts;
}

// Each test makes its lists through makeList() and drives them as a user would: addEntries() asks
// for a dialog, which is only recorded, and the test types into it or picks a file. The core
// controller carries changes to a connected core, while the separate client serves only the rule
// file parser and has to be started by the tests that import.
class SetListsTest : public RoutingViewsTest {
protected:
    SetListsTest()
    {
        // Set before the controller is made, so that it starts with the test's own directory.
        setAppSupportDirectory(m_dir.path());
        makeController();
    }
    // The lists hold callbacks into this fixture and its client, so they go first, while
    // everything they point to is still alive.
    ~SetListsTest() override { lists.clear(); }

    // Writes the name to all three set tables, so any kind of list can be opened on it. A name
    // already there is ignored, which lets two lists of one test share a set.
    void storeSet(const QString& name)
    {
        store::AtomicDomainSetsCompanion domainSet;
        domainSet.name = name;
        testenv::get(store::managers(*database).atomicDomainSets().insertOrIgnore(domainSet));
        store::AtomicIpSetsCompanion ipSet;
        ipSet.name = name;
        testenv::get(store::managers(*database).atomicIpSets().insertOrIgnore(ipSet));
        store::AppSetsCompanion appSet;
        appSet.name = name;
        testenv::get(store::managers(*database).appSets().insertOrIgnore(appSet));
    }
    SetListServices services()
    {
        return SetListServices{store::managers(*database),
                               coreSetEntries(*controller),
                               {coreRuleFileParser(client), [this](QWidget*) { return pickedFile; }},
                               [this](RuleFileDialog* dialog) { dialogs.push_back(dialog); }};
    }
    template <typename List>
    List& makeList(const QString& set = QStringLiteral("自定义代理"))
    {
        storeSet(set);
        auto* list = new List(services(), set, true, false);
        // The fixture owns the list, so the returned reference is good until the test ends.
        lists.emplace_back(list);
        list->resize(700, 400);
        list->show();
        // Waits for the first delivery, so a later row count cannot be mistaken for a list that
        // has not loaded yet. On a timeout the load error is printed.
        EXPECT_TRUE(waitUntil([&] { return list->entries().delivered(); })) << list->entries().loadError().value_or(QStringLiteral("no error")).toStdString();
        return *list;
    }
    QString writeFile(const QByteArray& content)
    {
        // The counter gives each file a new name, so a second import cannot read the content of
        // the first. The file is closed on return, which puts its bytes on disk before the path is
        // used.
        const QString path = m_dir.filePath(QStringLiteral("rules-%1.txt").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    void startClient() { ASSERT_EQ(testenv::failureOf(client.start()), QString()); }
    QList<store::GeoDomain> domainRows() { return testenv::get(store::managers(*database).geoDomains().getAll()); }
    // The last add dialog the list opened.
    template <typename Dialog>
    Dialog* lastDialog()
    {
        // Null when no dialog was opened, when the last one has been deleted, or when it is of
        // another type.
        return dialogs.empty() ? nullptr : qobject_cast<Dialog*>(dialogs.back().data());
    }

    core_control::CoreClient client;
    std::optional<QString> pickedFile;
    std::vector<QPointer<RuleFileDialog>> dialogs;
    std::vector<std::unique_ptr<QWidget>> lists;
    int m_files = 0;
};

}  // namespace

// A typed domain is stored once however often it is typed; a connected core is told
// each time, a disconnected one never.
TEST_F(SetListsTest, TypedDomainsReachTheStoreOnceAndTheConnectedCoreEachTime)
{
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        if (connected)
            connect();
        // Each pass has its own set, so the row left by the disconnected pass does not show in the
        // list of the connected one.
        const QString set = connected ? QStringLiteral("自定义代理") : QStringLiteral("自定义直连");
        auto& list = makeList<CustomDomainList>(set);
        // Calls are counted as a difference, since the counter runs on across both passes.
        const int before = calls("ClientService.AddGeoDomain");
        for (int i = 0; i < 2; ++i) {
            list.addEntries();
            auto* dialog = lastDialog<AddEntriesDialog>();
            ASSERT_TRUE(dialog);
            dialog->setText(QStringLiteral(" example.org "));  // kept with its blanks
            dialog->add();
            // Four group labels and one domain make 5. On the second round this holds at once,
            // because the repeated domain adds no row.
            EXPECT_TRUE(waitUntil([&] { return list.entries().model().rowCount() == 5; }));
        }
        // The row count says nothing about calls to the core, so these are given time to arrive,
        // also to show that a disconnected core gets none.
        settle();
        EXPECT_EQ(calls("ClientService.AddGeoDomain") - before, connected ? 2 : 0);
        // Text typed without a kind is filed as a keyword, and so stands right below the first
        // label.
        EXPECT_THAT(itemTexts(list.entries()),
                    ::testing::ElementsAre("Keyword", " example.org ", "Root Domain", "Exact", "Regular Expression"));
    }
}

// The row goes first; only then is the domain removed from the running core.
TEST_F(SetListsTest, ADeletedDomainLeavesTheCoreAfterItsRow)
{
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        if (connected)
            connect();
        const QString set = connected ? QStringLiteral("自定义代理") : QStringLiteral("自定义直连");
        auto& list = makeList<CustomDomainList>(set);
        testenv::get(list.entries().addDomain(domainOf(zuel::common::geo::Full, "a.example")));
        ASSERT_TRUE(waitUntil([&] { return list.entries().model().rowCount() == 5; }));
        // Item 3 is the domain: Keyword, Root Domain and Exact come before it, and an exact domain
        // follows its own label.
        const qint64 id = list.entries().model().items()[3].id;
        const int before = calls("ClientService.RemoveGeoDomain");
        // Starts true because the disconnected pass makes no call whose order could be checked.
        bool rowGoneFirst = true;
        // Holding the call freezes the moment between the two steps. The removal still has to
        // finish, and once the call is seen waiting in the core the row must already be gone.
        devCore.hold("ClientService.RemoveGeoDomain");
        QFuture<void> removed = list.entries().removeEntry(id);
        testenv::waitFor(removed);
        if (connected) {
            ASSERT_TRUE(waitUntil([&] { return devCore.heldCalls("ClientService.RemoveGeoDomain") == 1; }));
            rowGoneFirst = domainRows().isEmpty();
        }
        // Released before settling, so that the held call can complete and be counted.
        devCore.release("ClientService.RemoveGeoDomain");
        settle();
        EXPECT_TRUE(rowGoneFirst);
        EXPECT_TRUE(domainRows().isEmpty());
        EXPECT_EQ(calls("ClientService.RemoveGeoDomain") - before, connected ? 1 : 0);
        if (connected) {
            const auto request = lastRequest<zuel::clientgrpc::GeoDomainRequest>("RemoveGeoDomain");
            EXPECT_EQ(request.domain().value(), "a.example");
        }
    }
}

// App and IP changes reach a connected core through the set tables' watch.
TEST_F(SetListsTest, AppAndIpChangesReachTheConnectedCoreThroughUpdateGeo)
{
    connect();
    auto& apps = makeList<CustomAppList>();
    auto& cidrs = makeList<CustomCidrList>();
    // Counted after both lists are made, so that calls caused by storing their sets are left out
    // as far as they have arrived.
    const int before = calls("ClientService.UpdateGeo");
    zuel::AppId app;
    app.set_value("chrome");
    testenv::get(apps.entries().addApp(app));
    // Checks for more rather than for exactly one, since the watch decides how often it sends.
    EXPECT_TRUE(waitUntil([&] { return calls("ClientService.UpdateGeo") > before; }));
    // A new baseline, so that the network change has to cause a call of its own.
    const int afterApp = calls("ClientService.UpdateGeo");
    cidrs.addEntries();
    auto* dialog = lastDialog<AddEntriesDialog>();
    ASSERT_TRUE(dialog);
    // Three lines with one repeated: the duplicate is skipped and the other two are stored, where
    // a domain or app import would refuse the whole file.
    dialog->setText(QStringLiteral("10.0.0.0/24\n10.0.0.0/24\n2001:db8::/32"));
    dialog->add();
    EXPECT_TRUE(waitUntil([&] { return itemTexts(cidrs.entries()) == QStringList{"10.0.0.0/24", "2001:db8::/32"}; }));
    EXPECT_TRUE(waitUntil([&] { return calls("ClientService.UpdateGeo") > afterApp; }));
}

// Imports: all or nothing for domains and apps, said in words; networks skip
// duplicates; every failure keeps the dialog open and usable.
TEST_F(SetListsTest, ImportsStoreAllOrNothingAndSaySo)
{
    startClient();
    auto& list = makeList<CustomDomainList>();
    // This row is there from the start, so an import that stores nothing leaves a count of 1.
    testenv::get(list.entries().addDomain(domainOf(zuel::common::geo::RootDomain, "taken.example")));
    struct Case {
        const char* name;
        QByteArray content;
        const char* message;  // nullptr: stored, dialog closed
        int rowsAfter;
    };
    // The first file also holds the valid new.example. Had it been stored, the last file, which
    // brings it again, would be refused as a duplicate. The last file adds three domains to the
    // one present, 4 in all; its comment line counts for nothing.
    const Case cases[] = {
        {"one already in the set", "root taken.example\nfull new.example\n", "Nothing was imported", 1},
        {"twice in the file", "full twice.example\nfull twice.example\n", "Nothing was imported", 1},
        {"a line the core cannot read", "full ok.example\ndomain bad\n", "line 2: unknown kind", 1},
        {"a sound file", "keyword shop\n# a comment\nregex ^ad\\.\nfull new.example\n", nullptr, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Message bars pile up over the cases, so a new one is recognised by the count and not by
        // its text.
        const size_t barsBefore = notifier.barTexts().size();
        pickedFile = writeFile(c.content);
        list.addEntries();
        QPointer<AddEntriesDialog> dialog = lastDialog<AddEntriesDialog>();
        ASSERT_TRUE(dialog);
        dialog->selectFromFile();
        // Busy at once, before the reply, so that a second import cannot be started meanwhile.
        EXPECT_TRUE(dialog->isBusy());
        if (c.message) {
            ASSERT_TRUE(waitUntil([&] { return size_t(notifier.barTexts().size()) > barsBefore; }));
            EXPECT_THAT(notifier.barTexts().back().toStdString(), ::testing::HasSubstr(c.message));
            settle();
            // The pointer is guarded: a dialog that closed and was deleted reads as null here.
            if (dialog) {
                // A parse failure leaves the dialog usable: a typed entry still goes in.
                EXPECT_FALSE(dialog->isBusy());
                dialog->close();
            }
        } else {
            EXPECT_TRUE(waitUntil([&] { return domainRows().size() == c.rowsAfter; }));
        }
        // Settles before the final count, so that a row written late by a refused import would
        // still be noticed.
        settle();
        EXPECT_EQ(domainRows().size(), c.rowsAfter);
    }
    // One parse for each file: the two duplicate cases are refused after the core has read them,
    // when the entries meet the store.
    EXPECT_EQ(devCore.callCount("Api.ParseClashRuleFile"), 4);
}

TEST_F(SetListsTest, ParseFailureKeepsTheDialogUsable)
{
    startClient();
    auto& list = makeList<CustomDomainList>();
    pickedFile = writeFile("nonsense\n");
    list.addEntries();
    QPointer<AddEntriesDialog> dialog = lastDialog<AddEntriesDialog>();
    dialog->show();
    dialog->selectFromFile();
    // Both the end of the busy state and the message belong to the failure, so the text is read
    // only after the wait.
    ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy(); }));
    EXPECT_THAT(notifier.barTexts().back().toStdString(), ::testing::HasSubstr("line 1"));
    ASSERT_TRUE(dialog);
    dialog->setText(QStringLiteral("typed.example"));
    dialog->add();
    // Exactly one row: the typed domain went in and the unreadable file left nothing behind.
    EXPECT_TRUE(waitUntil([&] { return domainRows().size() == 1; }));
}

// A dialog closed while the core still parses stores nothing and closes nothing else.
TEST_F(SetListsTest, ADialogClosedDuringAHeldParseStoresNothing)
{
    startClient();
    auto& domains = makeList<CustomDomainList>();
    auto& apps = makeList<CustomAppList>();
    // Both import paths are run through their common base, as domains and apps are stored in
    // different tables.
    for (CustomEntryList* list : {static_cast<CustomEntryList*>(&domains), static_cast<CustomEntryList*>(&apps)}) {
        devCore.reset();
        devCore.hold("Api.ParseClashRuleFile");
        // One line for each kind, so whichever list is importing would have something to store if
        // it used the late reply.
        pickedFile = writeFile("full late.example\napp-exact late.exe\n");
        list->addEntries();
        QPointer<RuleFileDialog> dialog = dialogs.back();
        dialog->show();
        dialog->selectFromFile();
        EXPECT_TRUE(dialog->isBusy());  // both dialogs are busy while the core parses
        // The call has to have reached the core before the dialog is rejected; otherwise the test
        // would cover a parse that never began.
        ASSERT_TRUE(waitUntil([&] { return devCore.heldCalls("Api.ParseClashRuleFile") == 1; }));
        dialog->reject();
        // The reply comes only now, after the dialog was closed, and must find nobody who still
        // stores it.
        devCore.release("Api.ParseClashRuleFile");
        settle();
    }
    EXPECT_TRUE(domainRows().isEmpty());
    EXPECT_TRUE(testenv::get(store::managers(*database).apps().getAll()).isEmpty());
}

// Refused before or after the call: a file over 64 MiB never reaches the core; a
// reply with an entry the store must not take stores nothing.
TEST_F(SetListsTest, OversizedFilesAndMalformedRepliesAreRefused)
{
    startClient();
    auto& cidrs = makeList<CustomCidrList>();
    const size_t barsBefore = notifier.barTexts().size();
    const QString large = m_dir.filePath(QStringLiteral("large.txt"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, set by resizing so that no content has to be written. The inner
        // block closes the file before it is picked.
        ASSERT_TRUE(file.resize(kMaxRuleFileBytes + 1));
    }
    pickedFile = large;
    cidrs.addEntries();
    lastDialog<AddEntriesDialog>()->selectFromFile();
    ASSERT_TRUE(waitUntil([&] { return size_t(notifier.barTexts().size()) > barsBefore; }));
    EXPECT_EQ(notifier.barTexts().back(), QStringLiteral("The file is larger than 64 MiB"));
    // No call at all: the size is checked before the content is sent.
    EXPECT_EQ(devCore.callCount("Api.ParseClashRuleFile"), 0);

    zuel::api::ParseClashRuleFileResponse malformed;
    zuel::common::geo::CIDR* odd = malformed.add_cidrs();
    // Three bytes are neither an IPv4 address, which has 4, nor an IPv6 address, which has 16.
    odd->set_ip(std::string("\x0a\x00\x00", 3));
    odd->set_prefix(8);
    const QByteArray content("cidr 10.0.0.0/8\n");
    // The reply is scripted for this exact content, so the file written next must hold the same
    // bytes.
    devCore.scriptReply("Api.ParseClashRuleFile", content.toStdString(), malformed.SerializeAsString());
    pickedFile = writeFile(content);
    // The same dialog as before is used again, which also shows that the refused large file left
    // it working.
    lastDialog<AddEntriesDialog>()->selectFromFile();
    // Waits for the new text, since the last bar is still the one about the size until the second
    // failure is reported.
    ASSERT_TRUE(waitUntil([&] { return notifier.barTexts().back().startsWith(QStringLiteral("The file gave a malformed entry")); }));
    settle();
    EXPECT_TRUE(testenv::get(store::managers(*database).cidrs().getAll()).isEmpty());
}

// A delivery after one add changes one item of the model; a stored network of an
// odd length shows marked and can be deleted; another set name ends the old watch.
TEST_F(SetListsTest, DeliveriesAreAppliedAsDiffs)
{
    auto& list = makeList<CustomCidrList>();
    store::CidrsCompanion odd;
    odd.ipSetName = QStringLiteral("自定义代理");
    zuel::common::geo::CIDR cidr;
    // Inserted straight into the table, because text parsed by the list would not give an address
    // of 3 bytes.
    cidr.set_ip(std::string("\x01\x02\x03", 3));
    odd.cidr = cidr;
    testenv::get(store::managers(*database).cidrs().insert(odd));
    ASSERT_TRUE(waitUntil([&] { return list.entries().model().rowCount() == 1; }));
    EXPECT_EQ(list.entries().model().items()[0].kind, EntryItemKind::marked);
    // Attached after the first row has arrived, so the spies see only what the next add causes:
    // one insert and no reset. A reset would make the view drop its state for every chip.
    QSignalSpy inserted(&list.entries().model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&list.entries().model(), &QAbstractItemModel::modelReset);
    testenv::get(list.entries().addCidrs(parseCidrLines(QStringLiteral("192.0.2.0/24"))));
    ASSERT_TRUE(waitUntil([&] { return list.entries().model().rowCount() == 2; }));
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    // Sent as the view's own signal, the way a click on a chip's remove button would come. The
    // marked network is still the first item, and only the sound one remains.
    emit list.view().removeRequested(list.entries().model().items()[0].id);
    EXPECT_TRUE(waitUntil([&] { return itemTexts(list.entries()) == QStringList{"192.0.2.0/24"}; }));

    storeSet(QStringLiteral("Other"));
    list.setSetName(QStringLiteral("Other"));
    // An empty model alone could be the moment of switching; delivered() makes sure that the new
    // set itself has answered.
    EXPECT_TRUE(waitUntil([&] { return list.entries().delivered() && list.entries().model().rowCount() == 0; }));
    testenv::get(list.entries().addCidrs(parseCidrLines(QStringLiteral("198.51.100.1"))));
    EXPECT_TRUE(waitUntil([&] { return itemTexts(list.entries()) == QStringList{"198.51.100.1"}; }));
}

// The list's own adds and deletes show from their results, each entry once, and
// stay in the set they were written to: a list switched to another set meanwhile
// does not show them.
TEST_F(SetListsTest, OwnWritesShowOnceInTheirOwnSet)
{
    auto& list = makeList<CustomDomainList>();
    storeSet(QStringLiteral("Other"));
    QStringList shownTwice;
    // Checks the model after every insert, so a duplicate that shows only briefly is caught too.
    // Labels are left out, as only entries are matched by id.
    QObject::connect(&list.entries().model(), &QAbstractItemModel::rowsInserted, [&] {
        QSet<qint64> ids;
        for (const EntryItem& item : list.entries().model().items()) {
            if (item.kind == EntryItemKind::entry && ids.contains(item.id))
                shownTwice << item.text;
            ids.insert(item.id);
        }
    });
    // Started together without waiting, so the results of the writes and the store's deliveries
    // can overlap. The repeated a.example must still end up as one item.
    QFuture<void> writes[] = {list.entries().addDomain(domainOf(zuel::common::geo::Full, "a.example")),
                              list.entries().addDomain(domainOf(zuel::common::geo::Full, "a.example")),
                              list.entries().addDomain(domainOf(zuel::common::geo::Plain, "b.example"))};
    for (QFuture<void>& write : writes)
        testenv::waitFor(write);
    ASSERT_TRUE(waitUntil([&] { return itemTexts(list.entries()).count(QStringLiteral("a.example")) == 1; }));
    const auto a = std::find_if(list.entries().model().items().begin(), list.entries().model().items().end(),
                                [](const EntryItem& item) { return item.text == QStringLiteral("a.example"); });
    testenv::waitFor(list.entries().removeEntry(a->id));
    EXPECT_TRUE(waitUntil([&] { return !itemTexts(list.entries()).contains(QStringLiteral("a.example")); }));
    // A delivery read before the delete could arrive late and bring the entry back, so everything
    // pending is run out before the counts.
    settle();
    EXPECT_EQ(itemTexts(list.entries()).count(QStringLiteral("b.example")), 1);
    EXPECT_EQ(itemTexts(list.entries()).count(QStringLiteral("a.example")), 0);

    QFuture<void> inFlight = list.entries().addDomain(domainOf(zuel::common::geo::Full, "c.example"));
    // Switches while the write is under way: its result belongs to the old set and must not be
    // added to the list now showing Other.
    list.setSetName(QStringLiteral("Other"));
    testenv::waitFor(inFlight);
    ASSERT_TRUE(waitUntil([&] { return list.entries().delivered(); }));
    settle();
    EXPECT_FALSE(itemTexts(list.entries()).contains(QStringLiteral("c.example")));
    EXPECT_EQ(shownTwice, QStringList());
}

// An empty domain list shows its four group labels.
TEST_F(SetListsTest, AnEmptyDomainListShowsItsGroupLabels)
{
    auto& list = makeList<CustomDomainList>();
    ASSERT_EQ(list.entries().model().rowCount(), 4);
    settle();
    // Item 0 is the Keyword label. The row count alone would not show whether it was given a place
    // inside the viewport.
    const QRect label = list.view().visualRect(list.entries().model().index(0, 0));
    ASSERT_FALSE(label.isEmpty());
    EXPECT_TRUE(list.view().viewport()->rect().contains(label)) << label.x() << "," << label.y() << " in " << list.view().viewport()->width() << "x" << list.view().viewport()->height();
    // Compares two pixels of the painted list: one 3 pixels inside the label's left edge, one just
    // below it on the bare background. Equal colours would mean that the label was not painted.
    // Both points are mapped from the viewport, as the picture covers the whole list.
    const QImage picture = list.grab().toImage();
    const QPoint inside = list.view().viewport()->mapTo(&list, QPoint(label.left() + 3, label.center().y()));
    EXPECT_NE(picture.pixelColor(inside), picture.pixelColor(list.view().viewport()->mapTo(&list, QPoint(1, label.bottom() + 5))));
}

// The chips come measured in the view's font, and are measured again when it changes,
// so their texts keep fitting; a delivery measures only the chips it adds.
TEST_F(SetListsTest, ChipsAreMeasuredInTheViewsFont)
{
    auto& list = makeList<CustomDomainList>();
    testenv::get(list.entries().addDomain(domainOf(zuel::common::geo::Full, "a-rather-long-name.example.com")));
    ASSERT_TRUE(waitUntil([&] { return list.entries().model().rowCount() == 5; }));
    // Takes the items by value, so measuring here leaves the model alone. Widths are set to 0
    // first, since a measure that keeps known widths would otherwise only return the old ones.
    auto widths = [&](QList<EntryItem> items, bool measure) {
        if (measure) {
            for (EntryItem& item : items)
                item.width = 0;
            list.view().measure()(items);
        }
        QList<int> widths;
        for (const EntryItem& item : items)
            widths << item.width;
        return widths;
    };
    const QList<int> before = widths(list.entries().model().items(), false);
    EXPECT_EQ(before, widths(list.entries().model().items(), true));
    QFont bigger = list.view().font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    list.view().setFont(bigger);
    // The new measuring need not be done when setFont() returns, so this waits until the stored
    // widths match fresh ones.
    EXPECT_TRUE(waitUntil([&] { return widths(list.entries().model().items(), false) == widths(list.entries().model().items(), true); }));
    // Item 3 is the long domain, after three labels. Doubling the font size must widen it, which
    // rules out that both sides merely kept the old width.
    EXPECT_GT(widths(list.entries().model().items(), false)[3], before[3]);
    // A later delivery keeps the widths of the chips it shares with the one before.
    testenv::get(list.entries().addDomain(domainOf(zuel::common::geo::Plain, "w")));
    // Four labels and two domains. The widths kept and the one newly measured must all match the
    // bigger font.
    ASSERT_TRUE(waitUntil([&] { return list.entries().model().rowCount() == 6; }));
    EXPECT_EQ(widths(list.entries().model().items(), false), widths(list.entries().model().items(), true));
}

// A table the store cannot read shows its failure in place of the list.
TEST_F(SetListsTest, AFailedLoadShowsInPlaceOfTheList)
{
    // Dropped before the list exists, so already its first load fails.
    testenv::waitFor(database->run([](store::Connection& c) { c.execute(QStringLiteral("DROP TABLE cidrs")); }));
    // Made directly, because makeList() expects a delivery and this load has to fail. As a local
    // it is destroyed before the fixture.
    CustomCidrList list(services(), QStringLiteral("自定义代理"), true, false);
    list.show();
    EXPECT_TRUE(waitUntil([&] { return !list.loadErrorText().isEmpty(); }));
    EXPECT_THAT(list.loadErrorText().toStdString(), ::testing::StartsWith("Failed to load the entries: "));
    // The failure leaves no items behind, so the message does not stand beside a list that looks
    // loaded.
    EXPECT_EQ(list.entries().model().rowCount(), 0);
}
