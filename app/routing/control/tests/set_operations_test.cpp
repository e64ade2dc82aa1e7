// The save and delete operations of the set pages over a real store file.

#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/routing/control/set_operations.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

using namespace kaliro;
using namespace kaliro::routing;
using testenv::waitUntil;

namespace {

// An omitted opposite name is written as an empty string, which the cases use for a large set
// without one. Both name lists go in as given, repeats included, so a caller can build {"Small",
// "Small"} on purpose.
store::GreatDomainSetConfig greatConfig(const char* name, const char* opposite = "", QStringList in = {}, QStringList ex = {})
{
    store::GreatDomainSetConfig config;
    config.set_name(name);
    config.set_oppositename(opposite);
    for (const QString& n : in)
        config.add_innames(n.toStdString());
    for (const QString& n : ex)
        config.add_exnames(n.toStdString());
    return config;
}

// Only the name, one geosite code and the URLs are filled in; the other fields keep the row type's
// own defaults, so what a test reads back for them was not chosen here.
store::AtomicDomainSet smallDomainSet(const QString& name, QStringList urls = {})
{
    store::AtomicDomainSet set;
    set.name = name;
    store::GeositeConfig geosite;
    geosite.add_codes("cn");
    set.geositeConfig = geosite;
    set.clashRuleUrls = urls;
    return set;
}

// For row types where a case needs nothing but a name. Row cannot be deduced from the argument, so
// callers spell it out, as in named<store::AppSet>("Fetched").
template <typename Row>
Row named(const char* name)
{
    Row row;
    row.name = QString::fromUtf8(name);
    return row;
}

// A save through a new model of the family, which `owner` keeps.
using SaveWithGeoData =
    std::function<QFuture<void>(const store::DatabaseManagers&, const MakeGeoDataAvailable&, std::unique_ptr<QObject>& owner)>;
// Hides the model's type, so that models of different families fit in one table of cases. Model
// has to be named by the caller, because only the save callback mentions it.
template <typename Model>
SaveWithGeoData savedBy(std::function<QFuture<void>(Model&)> save)
{
    return [save](const store::DatabaseManagers& managers, const MakeGeoDataAvailable& geoData, std::unique_ptr<QObject>& owner) {
        // The model is built when the case runs, not when the table is built, since the managers
        // and the fetch callback exist only then.
        auto* model = new Model(managers, geoData);
        // Ownership passes to the caller before the save starts: the save is asynchronous, and a
        // model local to this lambda would be destroyed while its future was still pending.
        owner.reset(model);
        return save(*model);
    };
}

// Every test starts from one small domain set, one large domain set that includes it, one small IP
// set and one app set holding one app. There is no large IP set, so great_ip_sets starts empty.
// Expected names, row counts and indexes such as small[0] in the tests rest on these rows.
class SetOperationsTest : public core_control::testing::CoreControllerTest {
protected:
    SetOperationsTest()
    {
        // The tests compare failure messages as English text, so the language is fixed before a
        // model can produce one.
        setCurrentLocalizations(AppLocalizations{Language::english});
        store::AtomicDomainSetsCompanion small;
        small.name = QStringLiteral("Small");
        get(m().atomicDomainSets().insert(small));
        store::GreatDomainSetsCompanion large;
        large.name = QStringLiteral("Large");
        // The opposite name is held twice, in its own column and inside the config. Both must
        // agree, here and where the row is built again between cases.
        large.oppositeName = std::optional<QString>(QStringLiteral("LargeOpposite"));
        large.set = greatConfig("Large", "LargeOpposite", {"Small"});
        get(m().greatDomainSets().insert(large));
        store::AtomicIpSetsCompanion ip;
        ip.name = QStringLiteral("SmallIp");
        get(m().atomicIpSets().insert(ip));
        store::AppSetsCompanion apps;
        apps.name = QStringLiteral("Apps");
        get(m().appSets().insert(apps));
        store::AppsCompanion app;
        // An app points to its set by name, so the set is inserted first and a rename has to reach
        // this row too.
        app.appSetName = QStringLiteral("Apps");
        zuel::AppId id;
        id.set_value("chrome");
        app.appId = id;
        get(m().apps().insert(app));
    }
    // The localizations are set through a free function and would outlast the fixture, so they are
    // cleared for whatever test runs next.
    ~SetOperationsTest() override { setCurrentLocalizations(std::nullopt); }

    store::DatabaseManagers m() { return store::managers(*database); }
    template <typename T>
    static T get(QFuture<T> future)
    {
        return testenv::get(std::move(future));
    }
    // A fetch that succeeds at once and only counts its calls. It captures the fixture, so a model
    // given this callback must not outlive the test.
    MakeGeoDataAvailable geoData()
    {
        return [this] {
            ++geoDataRuns;
            return QtFuture::makeReadyFuture();
        };
    }
    // Loading is asynchronous. The wait matters because callers index straight into the lists,
    // which hold the stored rows only once the model is loaded.
    template <typename Model>
    std::unique_ptr<Model> loaded()
    {
        auto model = std::make_unique<Model>(m(), geoData());
        model->load();
        EXPECT_TRUE(waitUntil([&] { return model->isLoaded(); }));
        return model;
    }
    // Reads the table directly, without going through a model, so a model's list can be checked
    // against it. The order is by rowid: a new row comes last and a renamed one keeps its place,
    // as in {"Small", "New"} and {"Apps", "Other"}.
    QStringList storedNames(const char* table)
    {
        return get(database->read([table](store::Connection& c) {
            QStringList names;
            // SQLite cannot bind a table name as a parameter, so it is put into the text; callers
            // pass literals from this file.
            c.query(QStringLiteral("SELECT name FROM %1 ORDER BY rowid").arg(QLatin1String(table)), {},
                    [&](sqlite3_stmt* row) { names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, 0))); });
            return names;
        }));
    }
    int geoDataRuns = 0;
};

// What a save or delete ends with: the failure's text (empty: success).
QString outcomeOf(QFuture<void> future) { return testenv::failureOf(std::move(future)); }

}  // namespace

// Each kind of set created, kept, renamed and deleted, with names free and taken
// (also as a large domain set's mutually exclusive name, which shares the space).
TEST_F(SetOperationsTest, SavesAndDeletesCheckTheirNameSpace)
{
    // One message serves every clash, whichever kind of set already holds the name.
    const QString duplicate = QStringLiteral("Set name cannot be duplicated");
    // An operation receives all three models and uses the one it concerns. `failure` is the exact
    // text expected, empty for success, and `stored` is the full content of `table` afterwards, in
    // rowid order.
    struct Case {
        const char* name;
        std::function<QFuture<void>(DomainSetsModel&, IpSetsModel&, AppSetsModel&)> operation;
        QString failure;
        const char* table;
        QStringList stored;
    };
    // Domain sets share one space made of small names, large names and opposite names. A set does
    // not clash with itself: saving small[0] as "Small" passes, and "Large" may become "Big" while
    // keeping "LargeOpposite". The new set's own two names count against each other, so "L2"
    // opposite to "L2" is refused although neither is stored yet.
    const Case cases[] = {
        {"small domain set, free",
         [](auto& d, auto&, auto&) { return d.saveAtomic(std::nullopt, smallDomainSet("New")); },
         {},
         "atomic_domain_sets",
         {"Small", "New"}},
        {"small domain set named like a large one",
         [](auto& d, auto&, auto&) { return d.saveAtomic(std::nullopt, smallDomainSet("Large")); },
         duplicate,
         "atomic_domain_sets",
         {"Small"}},
        {"small domain set named like an opposite name",
         [](auto& d, auto&, auto&) { return d.saveAtomic(std::nullopt, smallDomainSet("LargeOpposite")); },
         duplicate,
         "atomic_domain_sets",
         {"Small"}},
        {"small domain set kept",
         [](auto& d, auto&, auto&) { return d.saveAtomic(d.lists().small[0], smallDomainSet("Small", {"https://example.com/r"})); },
         {},
         "atomic_domain_sets",
         {"Small"}},
        {"small domain set renamed",
         [](auto& d, auto&, auto&) { return d.saveAtomic(d.lists().small[0], smallDomainSet("Renamed")); },
         {},
         "atomic_domain_sets",
         {"Renamed"}},
        {"small domain set renamed onto a large one",
         [](auto& d, auto&, auto&) { return d.saveAtomic(d.lists().small[0], smallDomainSet("Large")); },
         duplicate,
         "atomic_domain_sets",
         {"Small"}},
        {"small domain set deleted",
         [](auto& d, auto&, auto&) { return d.deleteAtomic(QStringLiteral("Small")); },
         {},
         "atomic_domain_sets",
         {}},
        {"large domain set, free",
         [](auto& d, auto&, auto&) { return d.saveGreat(std::nullopt, greatConfig("L2", "", {"Small"})); },
         {},
         "great_domain_sets",
         {"Large", "L2"}},
        {"large domain set named like a small one",
         [](auto& d, auto&, auto&) { return d.saveGreat(std::nullopt, greatConfig("Small")); },
         duplicate,
         "great_domain_sets",
         {"Large"}},
        {"large domain set named like an opposite name",
         [](auto& d, auto&, auto&) { return d.saveGreat(std::nullopt, greatConfig("LargeOpposite")); },
         duplicate,
         "great_domain_sets",
         {"Large"}},
        {"large domain set whose opposite name is taken",
         [](auto& d, auto&, auto&) { return d.saveGreat(std::nullopt, greatConfig("L2", "Small")); },
         duplicate,
         "great_domain_sets",
         {"Large"}},
        {"large domain set opposite to itself",
         [](auto& d, auto&, auto&) { return d.saveGreat(std::nullopt, greatConfig("L2", "L2")); },
         duplicate,
         "great_domain_sets",
         {"Large"}},
        {"large domain set renamed",
         [](auto& d, auto&, auto&) { return d.saveGreat(d.lists().large[0], greatConfig("Big", "LargeOpposite")); },
         {},
         "great_domain_sets",
         {"Big"}},
        {"large domain set deleted",
         [](auto& d, auto&, auto&) { return d.deleteGreat(QStringLiteral("Large")); },
         {},
         "great_domain_sets",
         {}},
        {"small IP set, named like a domain set",
         [](auto&, auto& i, auto&) {
             // "Large" is taken among the domain sets, but IP sets have a space of their own, so
             // this save succeeds and adds a second row.
             store::AtomicIpSet set;
             set.name = QStringLiteral("Large");
             return i.saveAtomic(std::nullopt, set);
         },
         {},
         "atomic_ip_sets",
         {"SmallIp", "Large"}},
        {"small IP set, taken",
         [](auto&, auto& i, auto&) {
             // The same name within the IP space is refused, and the table keeps its single row.
             store::AtomicIpSet set;
             set.name = QStringLiteral("SmallIp");
             return i.saveAtomic(std::nullopt, set);
         },
         duplicate,
         "atomic_ip_sets",
         {"SmallIp"}},
        {"large IP set named like a small one",
         [](auto&, auto& i, auto&) {
             // Small and large IP sets share their space. The clash is with a row in
             // atomic_ip_sets while the table checked is great_ip_sets, which therefore stays
             // empty.
             store::GreatIpSetConfig config;
             config.set_name("SmallIp");
             return i.saveGreat(std::nullopt, config);
         },
         duplicate,
         "great_ip_sets",
         {}},
        {"large IP set named like a domain opposite name",
         [](auto&, auto& i, auto&) {
             // Opposite names of domain sets do not reach into the IP space either, so
             // "LargeOpposite" is free here.
             store::GreatIpSetConfig config;
             config.set_name("LargeOpposite");
             return i.saveGreat(std::nullopt, config);
         },
         {},
         "great_ip_sets",
         {"LargeOpposite"}},
        {"small IP set deleted", [](auto&, auto& i, auto&) { return i.deleteAtomic(QStringLiteral("SmallIp")); }, {}, "atomic_ip_sets", {}},
        {"app set, taken",
         [](auto&, auto&, auto& a) {
             // App sets are checked among themselves; "Apps" is the seeded row.
             store::AppSet set;
             set.name = QStringLiteral("Apps");
             return a.save(std::nullopt, set);
         },
         duplicate,
         "app_sets",
         {"Apps"}},
        {"app set renamed onto a taken name",
         [](auto&, auto&, auto& a) {
             // The seed has one app set, so a second is saved first to give the rename something
             // to collide with. It must be finished before the rename starts, or "Other" might not
             // be taken yet.
             store::AppSet other;
             other.name = QStringLiteral("Other");
             testenv::waitFor(a.save(std::nullopt, other));
             // Copying the listed row keeps its other fields, so the name is the only difference
             // between the old and the new value.
             store::AppSet set = a.sets()[0];
             set.name = QStringLiteral("Other");
             return a.save(a.sets()[0], set);
         },
         duplicate,
         "app_sets",
         {"Apps", "Other"}},
        {"app set deleted", [](auto&, auto&, auto& a) { return a.remove(QStringLiteral("Apps")); }, {}, "app_sets", {}},
    };
    // The cases run one after another on the same database, so each relies on the undo at the end
    // of the previous round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New models are loaded in each round because the undo writes to the database directly;
        // lists loaded earlier would describe the state before it.
        auto domains = loaded<DomainSetsModel>();
        auto ips = loaded<IpSetsModel>();
        auto apps = loaded<AppSetsModel>();
        const QStringList before = storedNames(c.table);
        // This waits for the operation to end, so the table and the model's list can be compared
        // right after it.
        EXPECT_EQ(outcomeOf(c.operation(*domains, *ips, *apps)), c.failure);
        EXPECT_EQ(storedNames(c.table), c.stored);
        // The page's list is the store's after a success and unchanged after a refusal.
        QStringList listed;
        // The table name also selects the list to compare; the last branch stands for app_sets.
        const QString table = QString::fromLatin1(c.table);
        if (table == QStringLiteral("atomic_domain_sets"))
            for (const auto& row : domains->lists().small)
                listed << row.name;
        else if (table == QStringLiteral("great_domain_sets"))
            for (const auto& row : domains->lists().large)
                listed << row.name;
        else if (table == QStringLiteral("atomic_ip_sets"))
            for (const auto& row : ips->lists().small)
                listed << row.name;
        else if (table == QStringLiteral("great_ip_sets"))
            for (const auto& row : ips->lists().large)
                listed << row.name;
        else
            for (const auto& row : apps->sets())
                listed << row.name;
        // Order counts as well as content: the model has to list its sets in the order in which
        // the table returns them.
        EXPECT_EQ(listed, c.stored);
        // Undo for the next case: a fresh store state.
        testenv::waitFor(database->run([](store::Connection& c) {
            // Rows added by the case go first, then the seeded names are put back where a delete
            // or rename removed them. After "Small" became "Renamed", the DELETE drops "Renamed"
            // and the INSERT creates "Small" again; where "Small" survived, OR IGNORE skips the
            // insert.
            c.execute(QStringLiteral("DELETE FROM great_ip_sets"));
            c.execute(QStringLiteral("DELETE FROM app_sets WHERE name <> 'Apps'"));
            c.execute(QStringLiteral("DELETE FROM atomic_ip_sets WHERE name <> 'SmallIp'"));
            c.execute(QStringLiteral("DELETE FROM great_domain_sets WHERE name <> 'Large'"));
            c.execute(QStringLiteral("DELETE FROM atomic_domain_sets WHERE name <> 'Small'"));
            c.execute(QStringLiteral("INSERT OR IGNORE INTO atomic_domain_sets(name) VALUES('Small')"));
            c.execute(QStringLiteral("INSERT OR IGNORE INTO atomic_ip_sets(name) VALUES('SmallIp')"));
            c.execute(QStringLiteral("INSERT OR IGNORE INTO app_sets(name) VALUES('Apps')"));
        }));
        // The large set cannot be restored from its name alone, because its opposite name and
        // config take part in the checks. The row is therefore dropped whatever its state and
        // built anew.
        testenv::waitFor(database->run([](store::Connection& c) { c.execute(QStringLiteral("DELETE FROM great_domain_sets")); }));
        // These values must stay equal to those in the constructor, or later cases would run
        // against a different "Large" than the first one.
        store::GreatDomainSetsCompanion large;
        large.name = QStringLiteral("Large");
        large.oppositeName = std::optional<QString>(QStringLiteral("LargeOpposite"));
        large.set = greatConfig("Large", "LargeOpposite", {"Small"});
        get(m().greatDomainSets().insert(large));
    }
}

// A small set written through the form: bloom filter on, URLs stored as a list, the
// rule files fetched after the save (not after a refusal).
TEST_F(SetOperationsTest, SmallSetSavesStoreTheFormsValuesAndFetchRuleFiles)
{
    auto domains = loaded<DomainSetsModel>();
    // Loading selects the first set by itself; the selection checks further down start from this.
    EXPECT_EQ(domains->selected(), QStringLiteral("Small"));
    EXPECT_EQ(outcomeOf(domains->saveAtomic(std::nullopt, smallDomainSet("New", {"https://example.com/clash-rules"}))), QString());
    EXPECT_EQ(geoDataRuns, 1);
    // The row is read back from the store, since the model's list alone would not prove what was
    // written.
    const auto row = get(m().atomicDomainSets().where([](const auto& f) { return f.name == QStringLiteral("New"); }).getOne());
    // The helper never sets this field, so the value does not come from the test's input.
    EXPECT_TRUE(row.useBloomFilter);
    EXPECT_EQ(row.clashRuleUrls, QStringList{"https://example.com/clash-rules"});
    EXPECT_EQ(outcomeOf(domains->saveAtomic(std::nullopt, smallDomainSet("Large"))), QStringLiteral("Set name cannot be duplicated"));
    // Still 1: the refused save started no fetch of its own.
    EXPECT_EQ(geoDataRuns, 1);
    // Renaming the selected set keeps it selected; deleting it selects the first left.
    EXPECT_EQ(outcomeOf(domains->saveAtomic(domains->lists().small[0], smallDomainSet("Renamed"))), QString());
    // The selection is held by name, so a rename has to carry it over; otherwise it would point at
    // a set that no longer exists.
    EXPECT_EQ(domains->selected(), QStringLiteral("Renamed"));
    EXPECT_EQ(outcomeOf(domains->deleteAtomic(QStringLiteral("Renamed"))), QString());
    // "New", saved earlier in this test, is the only set left and takes over the selection.
    EXPECT_EQ(domains->selected(), QStringLiteral("New"));
    EXPECT_EQ(outcomeOf(domains->deleteAtomic(QStringLiteral("New"))), QString());
    // With no set left, the selection is absent, not an empty name.
    EXPECT_EQ(domains->selected(), std::nullopt);
}

// After a small set or an app set is saved, the rule files are fetched without the
// save waiting for them; a fetch that fails is logged with its reason.
TEST_F(SetOperationsTest, GeoDataIsStartedAfterTheSaveNotAwaitedAndItsFailureLogged)
{
    // The save takes its fetch callback as an argument because each case supplies its own, which
    // the test can hold back and then fail.
    struct Case {
        const char* name;
        SaveWithGeoData save;
    };
    const Case cases[] = {
        {"small domain set", savedBy<DomainSetsModel>([](auto& sets) { return sets.saveAtomic(std::nullopt, smallDomainSet("Fetched")); })},
        {"small IP set",
         savedBy<IpSetsModel>([](auto& sets) { return sets.saveAtomic(std::nullopt, named<store::AtomicIpSet>("Fetched")); })},
        {"app set", savedBy<AppSetsModel>([](auto& sets) { return sets.save(std::nullopt, named<store::AppSet>("Fetched")); })},
    };
    // The reasons of the failed fetches, as logged.
    std::mutex mutex;
    // Shared between the log sink and the test, so every access takes the mutex; the sink may be
    // called from another thread.
    QStringList reasons;
    // The sink refers to locals of this test, so the previous one is kept and put back before they
    // go out of scope. Other log messages are ignored.
    const AppLogger::Sink previous = appLogger().setSink([&](const LogEntry& entry) {
        std::lock_guard lock(mutex);
        if (entry.message == QStringLiteral("makeGeoDataAvailable error"))
            reasons << entry.error;
    });
    // Returns a copy made under the lock, so callers compare it without holding the mutex.
    const auto logged = [&] {
        std::lock_guard lock(mutex);
        return reasons;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Completer<void> fetch;  // held until the save is over
        int started = 0;
        // Returns the future of the unfinished completer, so the fetch stays pending until the
        // test ends it.
        const MakeGeoDataAvailable geoData = [&] {
            ++started;
            return fetch.future();
        };
        // Declared after the completer and the counter, so it is destroyed before them and the
        // model never outlives what its callback refers to.
        std::unique_ptr<QObject> model;
        // The save has to end while the fetch is still pending. If it waited for the fetch, it
        // could not finish here, because the completer is only resolved further down.
        EXPECT_EQ(outcomeOf(c.save(m(), geoData, model)), QString());
        EXPECT_EQ(started, 1);
        EXPECT_EQ(logged(), QStringList());
        // The save has already succeeded, so this failure can no longer reach its future; the log
        // is the one place checked for it.
        fetch.fail(QStringLiteral("all download failed"));
        EXPECT_TRUE(waitUntil([&] { return !logged().isEmpty(); }));
        EXPECT_EQ(logged(), QStringList{QStringLiteral("all download failed")});
        // Emptied so that the next case starts from no reasons. The lock is held to the end of the
        // round, so `logged`, which takes the same mutex, must not be called below this point.
        std::lock_guard lock(mutex);
        reasons.clear();
    }
    appLogger().setSink(previous);
}

// Renaming an app set moves its apps with it.
TEST_F(SetOperationsTest, AnAppSetRenamedKeepsItsApps)
{
    auto apps = loaded<AppSetsModel>();
    // A copy of the listed row, so everything but the two fields changed below stays as stored.
    // The untouched row is passed as the old value, which tells the save which set to replace.
    store::AppSet renamed = apps->sets()[0];
    renamed.name = QStringLiteral("Browsers");
    renamed.clashRuleUrls = QStringList{"https://example.com/apps"};
    EXPECT_EQ(outcomeOf(apps->save(apps->sets()[0], renamed)), QString());
    // Read from the store, because the app rows are not part of the model's list. One row, now
    // under "Browsers", shows that the app was neither lost nor duplicated.
    const auto rows = get(m().apps().getAll());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].appSetName, QStringLiteral("Browsers"));
    EXPECT_EQ(storedNames("app_sets"), QStringList{"Browsers"});
    EXPECT_EQ(apps->selected(), QStringLiteral("Browsers"));
}

// A large set may not contain itself, directly, through its own mutually exclusive
// name or through another large set.
TEST_F(SetOperationsTest, SelfInclusionAndCyclesAreRefused)
{
    auto domains = loaded<DomainSetsModel>();
    struct Case {
        const char* name;
        // An index and not a row, since the lists are loaded and changed after this table is
        // built.
        std::optional<int> edit;  // index of the large set edited; none: a new one
        store::GreatDomainSetConfig config;
        bool refused;
    };
    // Order matters. Refused saves store nothing, so "L2" is still free for the fourth case; that
    // one is accepted, which is why the last case uses "L3". Excluding the set's own opposite name
    // counts as containing itself, and including LargeOpposite is fine for L2 because "Large" does
    // not lead back to it.
    const Case cases[] = {
        {"includes itself", std::nullopt, greatConfig("L2", "", {"L2"}), true},
        {"excludes its opposite name", std::nullopt, greatConfig("L2", "NotL2", {"Small"}, {"NotL2"}), true},
        {"includes a set that includes it", 0, greatConfig("Large", "LargeOpposite", {"Small", "Outer"}), true},
        {"includes another set's opposite name", std::nullopt, greatConfig("L2", "", {"LargeOpposite"}), false},
        {"includes a set twice", std::nullopt, greatConfig("L3", "", {"Small", "Small"}), false},
    };
    // "Outer" contains "Large" through its opposite name.
    EXPECT_EQ(outcomeOf(domains->saveGreat(std::nullopt, greatConfig("Outer", "", {"LargeOpposite"}))), QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up when the case runs. Index 0 is "Large", the seeded row; giving it "Outer"
        // closes the loop Large, Outer, LargeOpposite, which belongs to "Large" again.
        const std::optional<store::GreatDomainSet> old = c.edit ? std::optional(domains->lists().large[*c.edit]) : std::nullopt;
        const QString failure = outcomeOf(domains->saveGreat(old, c.config));
        // Only the start of the message is compared, and the whole text is printed on a mismatch.
        EXPECT_EQ(failure.startsWith(QStringLiteral("A large set cannot contain itself")), c.refused) << failure.toStdString();
    }
}

// A write the store refuses leaves the list as it was and fails with the store's text.
TEST_F(SetOperationsTest, AFailedWriteLeavesTheList)
{
    // Loaded before the trigger exists, so the list holds "Apps" when the write is refused.
    auto apps = loaded<AppSetsModel>();
    testenv::waitFor(database->run([](store::Connection& c) {
        // The trigger makes SQLite itself reject the insert, a failure that the name check cannot
        // foresee. ABORT undoes the statement and reports the given text as the error.
        c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON app_sets BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    }));
    store::AppSet set;
    set.name = QStringLiteral("New");
    // A substring is enough, since the store may put its own words around SQLite's message.
    EXPECT_THAT(outcomeOf(apps->save(std::nullopt, set)).toStdString(), ::testing::HasSubstr("refused by the test"));
    // An assertion, not an expectation, because the next line indexes the list.
    ASSERT_EQ(apps->sets().size(), 1);
    EXPECT_EQ(apps->sets()[0].name, QStringLiteral("Apps"));
    // Rule files are fetched only after a successful save, so a refused write must not start a
    // fetch.
    EXPECT_EQ(geoDataRuns, 0);
    EXPECT_TRUE(logged(QStringLiteral("addAppSet error")));
}
