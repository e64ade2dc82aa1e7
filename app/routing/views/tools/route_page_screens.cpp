// Draws the routing page offscreen in English and Chinese, 599 and 1000 wide: the
// Simple form with its entry lists, the Set section of each family, the add dialogs
// (busy while the core parses, after a failed parse), the set forms and the app set
// dialog (these also in the dark theme), the Advanced form on each built-in mode, an
// empty custom mode and one of 5,000 rules with long names, the add-mode dialog, a
// failed load, and the home panel's routing card with many custom modes; writes them
// as PNGs.
// Usage: route_page_screens <output directory>
#include "app/base/futures.h"
#include "app/base/views/choice_chip.h"
#include "app/base/views/screenshot_tool.h"
#include "app/core_control/proxy_state/testing/idle_proxy_core.h"
#include "app/nodes/views/tools/screenshot_store.h"
#include "app/routing/views/modes/add_route_mode_dialog.h"
#include "app/routing/views/route_page/route_page.h"
#include "app/routing/rules/routing_display_names.h"
#include "app/routing/views/routing_mode_card.h"
#include "app/routing/rules/set_entry_text.h"
#include "app/routing/views/sets/add_entries_dialog.h"
#include "app/routing/views/sets/set_forms.h"
#include "app/routing/views/sets/sets_page.h"
#include "app/routing/views/tools/form_screens.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace kaliro::routing {
namespace {

// 5,000 rules over a few nodes and selectors, with long names.
zuel::RouterConfig manyRules(const QList<qint64>& nodeIds)
{
    // nodeIds must not be empty, because its size is used as a divisor below.
    zuel::RouterConfig config;
    for (int i = 0; i < 5000; ++i) {
        zuel::RuleConfig* rule = config.add_rules();
        rule->set_rulename(
            QStringLiteral("Rule %1 for the streaming services of the whole household, with a very long name").arg(i + 1).toStdString());
        rule->add_domaintags("GFW");
        // Targets repeat every four rules: a node, a selector, the direct outbound, then none at
        // all. With three nodes, i = 0, 4, 8 and 12 take ids 0, 1, 2 and 0, so every node gets
        // used.
        switch (i % 4) {
        case 0: rule->set_outboundtag(QString::number(nodeIds[i % nodeIds.size()]).toStdString()); break;
        case 1: rule->set_selectortag("代理"); break;
        case 2: rule->set_outboundtag("direct"); break;
        default: break;
        }
    }
    return config;
}

// Returns the ids the store assigned, in the order of the names; manyRules needs them because its
// rules refer to nodes by id.
QList<qint64> storeNodes(const store::OutboundHandlerDao& dao)
{
    QList<qint64> ids;
    for (const char* name : {"Tokyo 01", "Singapore premium line with a name far too long", "Frankfurt"}) {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag(name);
        ids << finished(dao.insertNode(store::OutboundHandler(config))).id;
    }
    return ids;
}

// The form of the stored set `name` of `table` (its row, or what `project` takes of it).
template <typename Form, typename Table, typename Project = std::identity>
std::function<std::unique_ptr<QWidget>()> storedSetForm(const store::DatabaseManagers& managers, const Table& table, const QString& name,
                                                        Project project = {})
{
    // Everything is captured by value, as the factory runs later and once for each look.
    return [managers, table, name, project]() -> std::unique_ptr<QWidget> {
        // Reads the row again for each look. The set has to be stored by then, so storeSetEntries
        // runs before these forms are pictured.
        const auto set = finished(table.where([name](const auto& f) { return f.name == name; }).getOne());
        // The small-set forms take the whole row, so std::identity passes it through; the
        // large-set form takes just the config inside its row.
        return std::make_unique<Form>(project(set), managers);
    };
}

// Compares the displayed text exactly and gives null while the chip is not there, which showChip
// relies on while it polls.
ChoiceChip* chipNamed(QWidget& parent, const QString& text)
{
    for (ChoiceChip* chip : parent.findChildren<ChoiceChip*>())
        if (chip->text() == text)
            return chip;
    return nullptr;
}

// The user's own proxy entries: domains of every type (one very long), apps and
// networks; 100,000 domains in the direct list.
void storeSetEntries(const store::DatabaseManagers& managers)
{
    // Names that are already stored are left as they are, so this works whether or not the store
    // starts out with such sets.
    for (const QString& name : {QStringLiteral("自定义代理"), QStringLiteral("自定义直连"), QStringLiteral("GFW")}) {
        store::AtomicDomainSetsCompanion domainSet;
        domainSet.name = name;
        (void)finished(managers.atomicDomainSets().insertOrIgnore(domainSet));
        store::AtomicIpSetsCompanion ipSet;
        ipSet.name = name;
        (void)finished(managers.atomicIpSets().insertOrIgnore(ipSet));
    }
    for (const QString& name : {QStringLiteral("代理"), QStringLiteral("直连")}) {
        store::AppSetsCompanion appSet;
        appSet.name = name;
        (void)finished(managers.appSets().insertOrIgnore(appSet));
    }
    store::GreatDomainSetsCompanion large;
    large.name = QStringLiteral("黑名单代理");
    large.oppositeName = std::optional<QString>(QStringLiteral("黑名单直连"));
    store::GreatDomainSetConfig config;
    config.set_name("黑名单代理");
    config.set_oppositename("黑名单直连");
    // These refer to small sets by name; all three are stored by the loop above.
    config.add_innames("GFW");
    config.add_innames("自定义代理");
    config.add_exnames("自定义直连");
    large.set = config;
    (void)finished(managers.greatDomainSets().insertOrIgnore(large));
    // insertAll's future carries no value, while finished() returns a result, so each bulk insert
    // below is chained to a step that yields true.
    QList<store::GeoDomainsCompanion> domains;
    // One entry of each type, with a second root domain whose long name tests how a row copes with
    // its width.
    const std::pair<zuel::common::geo::DomainType, const char*> typed[] = {
        {zuel::common::geo::Plain, "google"},
        {zuel::common::geo::RootDomain, "example.com"},
        {zuel::common::geo::RootDomain, "a-very-long-subdomain-name-for-the-streaming-service.example.org"},
        {zuel::common::geo::Full, "www.example.net"},
        {zuel::common::geo::Regex, "^ads?\\..*"}};
    for (const auto& [type, value] : typed) {
        store::GeoDomainsCompanion row;
        zuel::common::geo::Domain domain;
        domain.set_type(type);
        domain.set_value(value);
        row.geoDomain = domain;
        row.domainSetName = QStringLiteral("自定义代理");
        domains << row;
    }
    (void)finished(managers.geoDomains().insertAll(domains, store::InsertMode::ignore).then([] { return true; }));
    for (const char* value : {"chrome", "C:\\Program Files\\Docker\\Docker"}) {
        store::AppsCompanion app;
        app.appSetName = QStringLiteral("代理");
        zuel::AppId id;
        id.set_value(value);
        // Tells the two values apart by their first character: lower-case "chrome" becomes a
        // keyword, while the path starts with a capital C and becomes a prefix. Another value
        // added here needs its type checked against this.
        id.set_type(value[0] == 'c' ? zuel::Keyword : zuel::Prefix);
        app.appId = id;
        (void)finished(managers.apps().insertOrIgnore(app));
    }
    // 100,000 domains in the direct list.
    QList<store::GeoDomainsCompanion> many;
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        store::GeoDomainsCompanion row;
        zuel::common::geo::Domain domain;
        // Even numbers are root domains and odd ones full names. The running number keeps every
        // value distinct, so this insert does without the ignore mode used for the short lists.
        domain.set_type(i % 2 ? zuel::common::geo::Full : zuel::common::geo::RootDomain);
        domain.set_value(QStringLiteral("host-%1.example.com").arg(i).toStdString());
        row.geoDomain = domain;
        row.domainSetName = QStringLiteral("自定义直连");
        many << row;
    }
    (void)finished(managers.geoDomains().insertAll(many).then([] { return true; }));
    QList<store::CidrsCompanion> cidrs;
    // Three forms of input: an IPv4 network, a single address without a prefix length, and an IPv6
    // network.
    for (const zuel::common::geo::CIDR& cidr : parseCidrLines(QStringLiteral("10.0.0.0/8\n192.0.2.1\n2001:db8::/32"))) {
        store::CidrsCompanion row;
        row.ipSetName = QStringLiteral("自定义代理");
        row.cidr = cidr;
        cidrs << row;
    }
    (void)finished(managers.cidrs().insertAll(cidrs, store::InsertMode::ignore).then([] { return true; }));
}

// One store and one set of preferences serve nearly all pictures, so steps build on each other:
// the data goes in first, the preference switches from the Simple to the Advanced form, and the
// extra modes are added just before the last picture.
int run(const QString& outDir)
{
    // Outlives the database below, which keeps its files here, and also holds the preferences and
    // the rule file.
    QTemporaryDir dir;
    store::AppDatabase db(nodes::screenshotStoreHooks(dir));
    const store::DatabaseManagers managers(db);
    // Comes before the modes because the 5,000 rules carry the ids returned here.
    const QList<qint64> nodeIds = storeNodes(store::OutboundHandlerDao(db));
    // Waits for each insert, so a page built afterwards finds the mode. A name that exists already
    // is kept as it was.
    const auto storeMode = [&](const QString& name, const zuel::RouterConfig& rules) {
        store::CustomRouteModesCompanion values;
        values.name = name;
        values.routerConfig = rules;
        (void)finished(managers.customRouteModes().insertOrIgnore(values));
    };
    storeMode(QStringLiteral("Empty mode"), {});
    storeMode(QStringLiteral("5,000 rules"), manyRules(nodeIds));

    PreferenceStore prefs = scratchPreferences(dir);
    // The core and the state store are handed to the controller and so are declared before it,
    // which also makes them outlive it. Only the routing card at the end needs the controller.
    core_control::testing::IdleCore core;
    core_control::testing::SampleStateStore stateStore;
    core_control::ProxyStateController controller(prefs, core, stateStore);
    LayoutModel layout;

    LookShots shots(outDir, layout);
    // Builds a complete new page for each look. Its mode callbacks do nothing, and a plain label
    // takes the place of the selectors page.
    const auto page = [&]() -> std::unique_ptr<QWidget> {
        RouteModesContext modes{managers, [](const core_control::ProxyStateEvent&) {},
                                [](const QString&, const std::optional<zuel::RuleConfig>&, StoreRule) {}, &layout, FormDialogHost{}};
        SetsPageServices sets{SetListServices{managers, {}, {}, {}}, {}, FormDialogHost{nullptr, &layout, nullptr}, {}};
        return std::make_unique<RoutePage>(RoutePageContext{
            &prefs, modes, [](QWidget* parent) { return new QLabel(QStringLiteral("(selectors page)"), parent); }, std::move(sets)});
    };
    // Makes the step that opens a mode once the page is shown. The label is copied into it, since
    // callers pass temporaries.
    const auto showChip = [&](const QString& label) {
        return [&, label](QWidget& widget) {
            // Chips appear when the modes have loaded. The wait can run out, so the chip is looked
            // up again and checked; without it the picture is taken with no click.
            waitUntil([&] { return chipNamed(widget, label) != nullptr; });
            if (ChoiceChip* chip = chipNamed(widget, label))
                chip->click();
        };
    };

    storeSetEntries(managers);
    // Chooses the Simple form for the next two pictures; the setting is read by each page built
    // after it.
    prefs.setAdvanceRouteMode(false);
    shots.shoot(QStringLiteral("simple"), 700, page);
    shots.shoot(QStringLiteral("simple-direct"), 700, page, [](QWidget& widget) {
        static_cast<RoutePage&>(widget).showSimpleSegment(SimpleRoutePageSegment::direct);
        // The 100,000 domains take a while to arrive in a debug build.
        waitUntil([&] {
            // The list may not exist yet or may still be hidden, so both are checked on each poll
            // before its rows are counted.
            auto* list = widget.findChild<CustomDomainList*>();
            return list && list->isVisible() && list->entries().model().rowCount() > 4;
        });
    });
    // Has to precede the Set section and mode pictures, which belong to the Advanced form.
    prefs.setAdvanceRouteMode(true);
    for (const auto& [stem, family] : {std::pair{"sets-domain", RouteCategory::domain}, std::pair{"sets-app", RouteCategory::app},
                                       std::pair{"sets-ip", RouteCategory::ip}})
        shots.shoot(QString::fromLatin1(stem), 1100, page, [&, family = family](QWidget& widget) {
            // Opens the Set section before looking for its page, which may not have been built
            // until then.
            static_cast<RoutePage&>(widget).showAdvancedSegment(AdvancedRoutePageSegment::set);
            if (auto* sets = widget.findChild<SetsPage*>())
                sets->showCategory(family);
        });
    // The dialogs and forms, also in the dark theme; busy while a parse is held, and
    // after one failed.
    const std::initializer_list<ThemeMode> bothThemes{ThemeMode::light, ThemeMode::dark};
    const QString ruleFile = dir.filePath(QStringLiteral("rules.txt"));
    {
        QFile file(ruleFile);
        if (file.open(QIODevice::WriteOnly))
            file.write("full www.example.com\ndomain example.org\n");
    }
    // Never completed, so a dialog that starts a parse stays busy for its picture. It is captured
    // by reference in parsing and has to outlive it.
    Completer<zuel::api::ParseClashRuleFileResponse> heldParse;
    // The second function stands in for the file picker and returns the rule file straight away,
    // so no native dialog opens.
    const AddEntriesServices parsing{[&](const QByteArray&) { return heldParse.future(); },
                                     [&](QWidget*) { return std::optional(ruleFile); }};
    // The returned future has already failed, so the dialog shows the message as soon as it
    // handles the result.
    const AddEntriesServices failing{[](const QByteArray&) {
                                         return failedFuture<zuel::api::ParseClashRuleFileResponse>(
                                             std::runtime_error("line 2: unknown kind \"domain\""));
                                     },
                                     [&](QWidget*) { return std::optional(ruleFile); }};
    // Used for both kinds of add dialog, so the cast needs each of them to derive from
    // RuleFileDialog. It runs once the dialog is shown, and starts the parse of the file.
    const auto fromFile = [](QWidget& dialog) { static_cast<RuleFileDialog&>(dialog).selectFromFile(); };
    // The first argument picks the kind of entry: true for domains here, false for the CIDR
    // dialogs further down.
    shots.shoot(
        QStringLiteral("add-domain-dialog"), 330, [] { return std::make_unique<AddEntriesDialog>(true, AddEntriesServices{}); }, {},
        bothThemes);
    shots.shoot(
        QStringLiteral("add-domain-dialog-busy"), 330, [&] { return std::make_unique<AddEntriesDialog>(true, parsing); }, fromFile,
        bothThemes);
    shots.shoot(
        QStringLiteral("add-domain-dialog-parse-failed"), 330, [&] { return std::make_unique<AddEntriesDialog>(true, failing); }, fromFile,
        bothThemes);
    shots.shoot(
        QStringLiteral("add-cidr-dialog-error"), 360,
        [] {
            auto dialog = std::make_unique<AddEntriesDialog>(false, AddEntriesServices{});
            // The first line is a valid network; the second has a prefix of 33, beyond the 32 bits
            // of an IPv4 address. add() runs before the dialog is shown, so the message is there
            // from the start.
            dialog->setText(QStringLiteral("10.0.0.0/24\n10.0.0.0/33"));
            dialog->add();
            return dialog;
        },
        {}, bothThemes);
    shots.shoot(
        QStringLiteral("add-cidr-dialog-busy"), 360, [&] { return std::make_unique<AddEntriesDialog>(false, parsing); }, fromFile,
        bothThemes);
    shots.shoot(
        QStringLiteral("add-app-dialog"), 330,
        [] {
            auto dialog = std::make_unique<AddAppDialog>(AddEntriesServices{});
            dialog->chooseType(zuel::Exact);
            return dialog;
        },
        {}, bothThemes);
    shots.shoot(
        QStringLiteral("add-app-dialog-busy"), 330, [&] { return std::make_unique<AddAppDialog>(parsing); }, fromFile, bothThemes);
    shots.shoot(QStringLiteral("small-domain-set-form"), 900,
                storedSetForm<AtomicDomainSetForm>(managers, managers.atomicDomainSets(), QStringLiteral("自定义代理")), {}, bothThemes);
    shots.shoot(QStringLiteral("small-ip-set-form"), 700,
                storedSetForm<AtomicIpSetForm>(managers, managers.atomicIpSets(), QStringLiteral("自定义代理")), {}, bothThemes);
    // The lambda takes the config out of the row, as this form edits that and not the row itself.
    shots.shoot(QStringLiteral("large-domain-set-form"), 520,
                storedSetForm<GreatDomainSetForm>(managers, managers.greatDomainSets(), QStringLiteral("黑名单代理"),
                                                  [](const store::GreatDomainSet& set) { return set.set; }),
                {}, bothThemes);
    shots.shoot(
        QStringLiteral("app-set-dialog"), 420,
        [] {
            // Built in memory and not read from the store. The write function is left empty
            // because the dialog is pictured and never confirmed.
            store::AppSet set;
            set.name = QStringLiteral("Browsers");
            set.clashRuleUrls = QStringList{QStringLiteral("https://rules.example.com/clash-rules/browsers-and-other-long-names.yaml")};
            return std::make_unique<SetNameDialog>(set, tr2(QStringLiteral("Edit App Set"), QStringLiteral("编辑应用集合")),
                                                   SetNameDialog::Write{});
        },
        {}, bothThemes);
    prefs.setAdvanceRouteMode(true);
    for (const DefaultRouteMode mode : {DefaultRouteMode::black, DefaultRouteMode::white, DefaultRouteMode::proxyAll}) {
        const QString stem =
            QStringList{QStringLiteral("mode-black"), QStringLiteral("mode-white"), QStringLiteral("mode-proxy-all")}.at(int(mode));
        shots.shoot(stem, 1400, page, [&, mode](QWidget& widget) {
            // Worked out inside the step because the chip's text depends on the language, which
            // changes from look to look; with no current localization it falls back to the default
            // one.
            const QString label = defaultRouteModeLabel(mode, currentLocalizations().value_or(AppLocalizations{}).language);
            showChip(label)(widget);
        });
    }
    // The labels here and in the next picture have to equal the names given to storeMode above.
    shots.shoot(QStringLiteral("mode-empty-custom"), 700, page, showChip(QStringLiteral("Empty mode")));
    shots.shoot(QStringLiteral("mode-5000-rules"), 900, page, showChip(QStringLiteral("5,000 rules")));

    shots.shoot(QStringLiteral("add-mode-dialog"), 320, [] {
        auto dialog = std::make_unique<AddRouteModeDialog>();
        // Takes the first line edit and the first combo box in the dialog, so a further field
        // placed ahead of either would be filled instead.
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("Streaming at home"));
        dialog->findChild<QComboBox*>()->setCurrentIndex(1);
        return dialog;
    });

    // A store whose table cannot be read.
    {
        // A separate store, so that dropping the table leaves the modes of the main one intact for
        // the card below.
        QTemporaryDir brokenDir;
        store::AppDatabase broken(nodes::screenshotStoreHooks(brokenDir));
        (void)finished(broken.run([](store::Connection& c) {
            c.execute(QStringLiteral("DROP TABLE custom_route_modes"));
            return true;
        }));
        shots.shoot(QStringLiteral("mode-failed-load"), 400, [&]() -> std::unique_ptr<QWidget> {
            RouteModesContext modes{store::DatabaseManagers(broken), [](const core_control::ProxyStateEvent&) {},
                                    [](const QString&, const std::optional<zuel::RuleConfig>&, StoreRule) {}, &layout, FormDialogHost{}};
            return std::make_unique<RouteModesView>(modes);
        });
    }

    // Added this late so that the page pictures above do not show them. With the two stored at the
    // start, the card gets at least fourteen custom modes.
    for (int i = 1; i <= 12; ++i)
        storeMode(QStringLiteral("Custom mode %1").arg(i), {});
    shots.shoot(QStringLiteral("card-many-modes"), 400,
                [&]() -> std::unique_ptr<QWidget> { return std::make_unique<RoutingModeCard>(controller, managers.customRouteModes()); });
    // Every picture of this tool goes through shots, so its state alone decides the exit code.
    return shots.ok() ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::routing

int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "route_page_screens", kaliro::routing::run); }
