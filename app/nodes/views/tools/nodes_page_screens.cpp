// Draws the Nodes page and its menus offscreen, in English and Chinese, at widths
// 500, 599, 600, 1280 and 1700, over a store in a temporary directory holding sample
// nodes (some with the flags jp, sg, tw, us and de; tested, untested, not usable and
// one whose latency test failed) and a few groups, in the light theme, and writes them
// as PNGs; in multi-select mode too at 500 and 1280.
// Usage: nodes_page_screens <output directory>
#include "app/base/app_directories.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/views/screenshot_tool.h"
#include "app/core_control/api_client/core_client.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/nodes/views/group_bar.h"
#include "app/nodes/views/node_table_view.h"
#include "app/nodes/views/nodes_menu.h"
#include "app/nodes/views/nodes_page.h"
#include "app/nodes/views/tools/screenshot_store.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace kaliro::nodes {
namespace {

// GCC 12 takes the node's optional texts copied into the list for uninitialised: a false
// -Wmaybe-uninitialized of its release build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
QList<store::OutboundHandler> sampleNodes()
{
    const struct {
        const char* name;
        const char* country;
        qint64 ok, ping;
        double speed;
    } samples[] = {
        {"Tokyo 01", "JP", 1, 62, 12.5},
        {"Singapore premium line with a name far too long for its cell", "sg", 1, 88, 0},
        {"Taipei", "tw", -1, 0, 0},
        {"New York", "us", 1, 190, 3.25},
        {"Frankfurt", "de", 0, 0, 0},
        {"No country", "", 0, 0, 0},
        {"Unknown code", "x1", 1, 240, 0},
    };
    QList<store::OutboundHandler> nodes;
    int i = 0;
    for (const auto& s : samples) {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag(s.name);
        config.mutable_outbound()->set_address("127.0.0." + std::to_string(++i));
        config.mutable_outbound()->set_port(static_cast<uint32_t>(8000 + i));
        config.mutable_outbound()->mutable_protocol()->set_type_url(
            i % 2 ? "type.googleapis.com/zuel.proxy.VlessClientConfig" : "type.googleapis.com/zuel.proxy.TrojanClientConfig");
        store::OutboundHandler node(config);
        node.countryCode = QString::fromLatin1(s.country);
        node.ok = s.ok;
        node.ping = s.ping;
        node.speed = s.speed;
        nodes << node;
    }
    return nodes;
}
#pragma GCC diagnostic pop

int run(const QString& outDir)
{
    QTemporaryDir dir;
    setAppSupportDirectory(dir.path());
    store::AppDatabase db(screenshotStoreHooks(dir));
    const store::OutboundHandlerDao dao(db);
    dao.insertNodesIntoGroup(sampleNodes(), QStringLiteral("default")).waitForFinished();

    PreferenceStore prefs = scratchPreferences(dir);
    testing::IdleNodeListCore core;
    testing::IdleSubscriptionUpdater updater;
    core_control::CoreClient client;
    NodeListController controller(dao, core, client, updater, prefs);
    controller.add(LoadNodeListEvent{});
    for (const char* group : {"Gaming", "Work", "Streaming"})
        controller.add(AddNodeGroupEvent{QString::fromLatin1(group)});
    const auto loaded = [&] {
        const NodeListState& s = controller.state();
        return s.nodes.size() == sampleNodes().size() &&
               std::ranges::any_of(s.groups, [](const auto& g) { return groupName(g) == QLatin1String("Streaming"); });
    };
    if (!waitUntil(loaded)) {
        QTextStream(stderr) << "the node list did not load: " << controller.state().nodes.size() << " nodes, "
                            << controller.state().groups.size() << " groups" << Qt::endl;
        return 1;
    }

    // Without a core the latency test of "Frankfurt" ends in an error.
    const NodeRows shown = controller.state().nodes;
    for (const NodeRow& row : shown)
        if (row->countryCode == QLatin1String("de"))
            controller.add(LatencyTestEvent{NodeRows{row}});
    const auto failed = [&] {
        const NodeListState& s = controller.state();
        return !s.latencyFailedIds.isEmpty() && std::ranges::none_of(s.nodes, [](const NodeRow& r) { return r->latencyTesting; });
    };
    if (!waitUntil(failed))
        QTextStream(stderr) << "the failing latency test did not end" << Qt::endl;

    core_control::ProxyState connected;
    connected.status = core_control::ZuelStatus::connected;
    connected.usesProxySelector = true;
    const ReplayStream<core_control::ProxyState> proxy{connected};
    bool ok = true;
    forEachLook({ThemeMode::light}, {500, 599, 600, 1280, 1700}, [&](const ScreenLook& look) {
        const int width = look.width;
        LayoutModel layout{width};
        NodesPage page(controllerActions(controller), controller.stream(), proxy, layout,
                       [](bool filled, QWidget* parent) {
                           return new QPushButton(filled ? QStringLiteral("+ Add nodes") : QStringLiteral("+"), parent);
                       });
        page.resize(width, 640);
        page.show();
        waitUntil([&] { return page.table().model()->rowCount() > 0; });
        QCoreApplication::processEvents();
        const QString stem = QStringLiteral("%1/nodes-%2-%3").arg(outDir, AppLocalizations{look.language}.localeName()).arg(width);
        ok &= savePicture(page.grab(), stem + QStringLiteral(".png"));
        std::unique_ptr<QMenu> menu(page.menu().buildMenu(nullptr));
        ok &= savePicture(menu->grab(), stem + QStringLiteral("-menu.png"));
        std::unique_ptr<QMenu> rowMenu(page.table().rowMenu(0, nullptr));
        ok &= savePicture(rowMenu->grab(), stem + QStringLiteral("-row-menu.png"));
        if (width == 1280) {
            std::unique_ptr<QMenu> chipMenu(page.groupBar().chipMenu(controller.state().groups.last(), nullptr));
            ok &= savePicture(chipMenu->grab(), stem + QStringLiteral("-chip-menu.png"));
        }
        if (width == 500 || width == 1280) {
            controller.add(MultiSelectEvent{true});
            waitUntil([&] { return controller.state().multiSelect; });
            controller.add(CheckAllEvent{});
            waitUntil([&] { return !controller.state().nodes.isEmpty() && controller.state().nodes.first()->marked; });
            QCoreApplication::processEvents();
            ok &= savePicture(page.grab(), stem + QStringLiteral("-multi-select.png"));
            controller.add(MultiSelectEvent{false});
            waitUntil([&] { return !controller.state().multiSelect; });
        }
    });
    controller.close();
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::nodes

int main(int argc, char** argv)
{
    return kaliro::runScreenshotTool(argc, argv, "nodes_page_screens", kaliro::nodes::run);
}
