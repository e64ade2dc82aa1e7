// Draws the routing page offscreen in English and Chinese, 599 and 1000 wide: the
// Simple form, the Advanced form on each built-in mode, an empty custom mode and one
// of 5,000 rules with long names, the add-mode dialog, a failed load, and the home
// panel's routing card with many custom modes; writes them as PNGs.
// Usage: route_page_screens <output directory>
#include "app/base/views/choice_chip.h"
#include "app/base/views/screenshot_tool.h"
#include "app/core_control/proxy_state/testing/idle_proxy_core.h"
#include "app/nodes/views/tools/screenshot_store.h"
#include "app/routing/views/modes/add_route_mode_dialog.h"
#include "app/routing/views/route_page/route_page.h"
#include "app/routing/rules/routing_display_names.h"
#include "app/routing/views/routing_mode_card.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace kaliro::routing {
namespace {

template <typename T>
T finished(QFuture<T> future)
{
    waitUntil([&] { return future.isFinished(); });
    return future.result();
}

// 5,000 rules over a few nodes and selectors, with long names.
zuel::RouterConfig manyRules(const QList<qint64>& nodeIds)
{
    zuel::RouterConfig config;
    for (int i = 0; i < 5000; ++i) {
        zuel::RuleConfig* rule = config.add_rules();
        rule->set_rulename(
            QStringLiteral("Rule %1 for the streaming services of the whole household, with a very long name").arg(i + 1).toStdString());
        rule->add_domaintags("GFW");
        switch (i % 4) {
        case 0: rule->set_outboundtag(QString::number(nodeIds[i % nodeIds.size()]).toStdString()); break;
        case 1: rule->set_selectortag("代理"); break;
        case 2: rule->set_outboundtag("direct"); break;
        default: break;
        }
    }
    return config;
}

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

ChoiceChip* chipNamed(QWidget& parent, const QString& text)
{
    for (ChoiceChip* chip : parent.findChildren<ChoiceChip*>())
        if (chip->text() == text)
            return chip;
    return nullptr;
}

int run(const QString& outDir)
{
    QTemporaryDir dir;
    store::AppDatabase db(nodes::screenshotStoreHooks(dir));
    const store::DatabaseManagers managers(db);
    const QList<qint64> nodeIds = storeNodes(store::OutboundHandlerDao(db));
    const auto storeMode = [&](const QString& name, const zuel::RouterConfig& rules) {
        store::CustomRouteModesCompanion values;
        values.name = name;
        values.routerConfig = rules;
        (void)finished(managers.customRouteModes().insertOrIgnore(values));
    };
    storeMode(QStringLiteral("Empty mode"), {});
    storeMode(QStringLiteral("5,000 rules"), manyRules(nodeIds));

    PreferenceStore prefs = scratchPreferences(dir);
    core_control::testing::IdleCore core;
    core_control::testing::SampleStateStore stateStore;
    core_control::ProxyStateController controller(prefs, core, stateStore);
    LayoutModel layout;

    bool ok = true;
    const auto shoot = [&](const QString& stem, int height, const std::function<std::unique_ptr<QWidget>()>& make,
                           const std::function<void(QWidget&)>& prepare = {}) {
        forEachLook({ThemeMode::light}, {599, 1000}, [&](const ScreenLook& look) {
            layout.width = look.width;
            std::unique_ptr<QWidget> widget = make();
            widget->resize(look.width, height);
            widget->show();
            settleBeforeGrab(300);
            if (prepare)
                prepare(*widget);
            settleBeforeGrab(200);
            ok &= savePicture(widget->grab(), QStringLiteral("%1/%2-%3.png").arg(outDir, stem, look.name()));
        });
    };
    const auto page = [&]() -> std::unique_ptr<QWidget> {
        RouteModesContext modes{managers, [](const core_control::ProxyStateEvent&) {},
                                [](const QString&, const std::optional<zuel::RuleConfig>&, StoreRule) {}, &layout, FormDialogHost{}};
        return std::make_unique<RoutePage>(
            RoutePageContext{&prefs, modes, [](QWidget* parent) { return new QLabel(QStringLiteral("(selectors page)"), parent); }});
    };
    const auto showChip = [&](const QString& label) {
        return [&, label](QWidget& widget) {
            waitUntil([&] { return chipNamed(widget, label) != nullptr; });
            if (ChoiceChip* chip = chipNamed(widget, label))
                chip->click();
        };
    };

    prefs.setAdvanceRouteMode(false);
    shoot(QStringLiteral("simple"), 700, page);
    prefs.setAdvanceRouteMode(true);
    for (const DefaultRouteMode mode : {DefaultRouteMode::black, DefaultRouteMode::white, DefaultRouteMode::proxyAll}) {
        const QString stem =
            QStringList{QStringLiteral("mode-black"), QStringLiteral("mode-white"), QStringLiteral("mode-proxy-all")}.at(int(mode));
        shoot(stem, 1400, page, [&, mode](QWidget& widget) {
            const QString label = defaultRouteModeLabel(mode, currentLocalizations().value_or(AppLocalizations{}).language);
            showChip(label)(widget);
        });
    }
    shoot(QStringLiteral("mode-empty-custom"), 700, page, showChip(QStringLiteral("Empty mode")));
    shoot(QStringLiteral("mode-5000-rules"), 900, page, showChip(QStringLiteral("5,000 rules")));

    shoot(QStringLiteral("add-mode-dialog"), 320, [] {
        auto dialog = std::make_unique<AddRouteModeDialog>();
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("Streaming at home"));
        dialog->findChild<QComboBox*>()->setCurrentIndex(1);
        return dialog;
    });

    // A store whose table cannot be read.
    {
        QTemporaryDir brokenDir;
        store::AppDatabase broken(nodes::screenshotStoreHooks(brokenDir));
        (void)finished(broken.run([](store::Connection& c) {
            c.execute(QStringLiteral("DROP TABLE custom_route_modes"));
            return true;
        }));
        shoot(QStringLiteral("mode-failed-load"), 400, [&]() -> std::unique_ptr<QWidget> {
            RouteModesContext modes{store::DatabaseManagers(broken), [](const core_control::ProxyStateEvent&) {},
                                    [](const QString&, const std::optional<zuel::RuleConfig>&, StoreRule) {}, &layout, FormDialogHost{}};
            return std::make_unique<RouteModesView>(modes);
        });
    }

    for (int i = 1; i <= 12; ++i)
        storeMode(QStringLiteral("Custom mode %1").arg(i), {});
    shoot(QStringLiteral("card-many-modes"), 400,
          [&]() -> std::unique_ptr<QWidget> { return std::make_unique<RoutingModeCard>(controller, managers.customRouteModes()); });
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::routing

int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "route_page_screens", kaliro::routing::run); }
