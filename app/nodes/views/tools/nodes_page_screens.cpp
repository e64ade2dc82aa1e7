// Draws the Nodes page and its menus offscreen, in English and Chinese, at widths
// 500, 599, 600, 1280 and 1700, over a store in a temporary directory holding sample
// nodes (some with the flags jp, sg, tw, us and de; tested, untested, not usable and
// one whose latency test failed; long Latin and Chinese names) and a few groups, in
// the light theme (dark at 500 and 1280), and writes them as PNGs; in multi-select
// mode too at 500 and 1280. Then, at 500 and 1280: an empty group, a group of 10,000
// nodes, the chip row with many groups (also at 600), and the one-line name dialog
// with its hint.
// Usage: nodes_page_screens <output directory>
#include "app/base/app_directories.h"
#include "app/base/error.h"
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
#include "app/nodes/views/text_input_dialog.h"
#include "app/nodes/views/tools/screenshot_store.h"

#include <QCoreApplication>
#include <QMenu>
#include <QLineEdit>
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
    // The run below finds the node whose latency test fails by the exact code "de", so one entry
    // has to keep it in lower case. The number of entries is also what the run waits for after
    // loading.
    const struct {
        const char* name;
        const char* country;
        qint64 ok, ping;
        double speed;
    } samples[] = {
        {"Tokyo 01", "JP", 1, 62, 12.5},
        {"Singapore premium line with a name far too long for its cell, even in the widest window there is", "sg", 1, 88, 0},
        {"新加坡高级专线节点，名字长得单元格里根本放不下，就算窗口再宽也只能在第二行的末尾省略掉", "sg", 1, 95, 8},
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
        config.mutable_outbound()->mutable_protocol()->set_type_url(i % 2 ? "type.googleapis.com/zuel.proxy.VlessClientConfig"
                                                                          : "type.googleapis.com/zuel.proxy.TrojanClientConfig");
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

// A connected core on which every latency test fails, as for a node that does not answer.
class FailingLatencyCore final : public testing::IdleNodeListCore {
public:
    bool coreConnected() override { return true; }
    QFuture<int> rttTestThroughCore(const QString&, quint32) override
    {
        // The future is already finished with the error when it is returned, so the test fails
        // without any network or delay.
        return QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(Error(QStringLiteral("connection refused"))));
    }
};

int run(const QString& outDir)
{
    // Declared first and so destroyed last, after the database and the preferences that are set up
    // from it.
    QTemporaryDir dir;
    setAppSupportDirectory(dir.path());
    store::AppDatabase db(screenshotStoreHooks(dir));
    const store::OutboundHandlerDao dao(db);
    // Waits for the insert, so the nodes are in the store before the controller is asked to load
    // its list.
    dao.insertNodesIntoGroup(sampleNodes(), QStringLiteral("default")).waitForFinished();

    PreferenceStore prefs = scratchPreferences(dir);
    // The RTT test is the one that FailingLatencyCore makes fail, so the ping mode has to be this
    // one.
    prefs.setPingMode(PingMode::Rtt);
    FailingLatencyCore core;
    testing::IdleSubscriptionUpdater updater;
    core_control::CoreClient client;
    NodeListController controller(dao, core, client, updater, prefs);
    controller.add(LoadNodeListEvent{});
    for (const char* group : {"Gaming", "Work", "Streaming"})
        controller.add(AddNodeGroupEvent{QString::fromLatin1(group)});
    // "Streaming" is the last of the three groups added above, so the wait covers the nodes and
    // the end of the group additions.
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

    // The latency test of "Frankfurt" ends in an error.
    const NodeRows shown = controller.state().nodes;
    // Goes over a copy of the rows, so whatever the added event does to the controller's state
    // cannot disturb the loop.
    for (const NodeRow& row : shown)
        if (row->countryCode == QLatin1String("de"))
            controller.add(LatencyTestEvent{NodeRows{row}});
    // Both halves are needed: before the test starts no row is testing either, so the second alone
    // could hold too early. A failed id shows that a test has ended.
    const auto failed = [&] {
        const NodeListState& s = controller.state();
        return !s.latencyFailedIds.isEmpty() && std::ranges::none_of(s.nodes, [](const NodeRow& r) { return r->latencyTesting; });
    };
    // Unlike a list that did not load, this is only reported: the pictures are still drawn and the
    // exit code does not change.
    if (!waitUntil(failed))
        QTextStream(stderr) << "the failing latency test did not end" << Qt::endl;

    core_control::ProxyState connected;
    connected.status = core_control::ZuelStatus::connected;
    connected.usesProxySelector = true;
    const ReplayStream<core_control::ProxyState> proxy{connected};
    // Gathers the result of every picture. The &= still runs its right side after a failure, so
    // one picture that cannot be saved does not stop the others, but the tool then returns 1.
    bool ok = true;
    // Makes a new page for each look over the one shared controller, so what a picture shows
    // depends on the events sent before. For `what` "-empty" at width 500 the file name starts
    // with "nodes-empty-" and ends with "-500.png", with the locale and the theme between. `more`
    // runs while the page is still alive and adds its own suffix to the same stem.
    const auto shootPage = [&](const ScreenLook& look, const QString& what, const std::function<void(NodesPage&, const QString&)>& more) {
        const int width = look.width;
        // Declared before the page, so it is still there when the page is destroyed.
        LayoutModel layout{width};
        NodesPage page(controllerActions(controller), controller.stream(), proxy, layout, [](bool filled, QWidget* parent) {
            return new QPushButton(filled ? QStringLiteral("+ Add nodes") : QStringLiteral("+"), parent);
        });
        page.resize(width, 640);
        page.show();
        // The page takes its rows from the controller's stream; a grab before the table has caught
        // up would show too few. For an empty group 0 equals 0 and the wait ends at once.
        waitUntil([&] { return page.table().model()->rowCount() == controller.state().nodes.size(); });
        settleBeforeGrab();
        const QString stem = QStringLiteral("%1/nodes%2-%3-%4-%5")
                                 .arg(outDir, what, AppLocalizations{look.language}.localeName(), themeName(look.theme))
                                 .arg(width);
        ok &= savePicture(page.grab(), stem + QStringLiteral(".png"));
        if (more)
            more(page, stem);
    };
    // Takes the further pictures of a page that has at least one node: it opens the menu of row 0
    // and later looks at the first node of the state.
    const auto shootMenus = [&](NodesPage& page, const QString& stem) {
        // Built without a parent, so the unique_ptr is the menu's owner. It is grabbed without
        // being popped up, which would need someone to close it.
        std::unique_ptr<QMenu> menu(page.menu().buildMenu(nullptr));
        ok &= savePicture(menu->grab(), stem + QStringLiteral("-menu.png"));
        std::unique_ptr<QMenu> rowMenu(page.table().rowMenu(0, nullptr));
        ok &= savePicture(rowMenu->grab(), stem + QStringLiteral("-row-menu.png"));
        const int width = static_cast<int>(page.width());
        if (width == 1280) {
            std::unique_ptr<QMenu> chipMenu(page.groupBar().chipMenu(controller.state().groups.last(), nullptr));
            ok &= savePicture(chipMenu->grab(), stem + QStringLiteral("-chip-menu.png"));
        }
        if (width == 500 || width == 1280) {
            // The mode has to be on before the check-all event is sent, hence the wait between the
            // two.
            controller.add(MultiSelectEvent{true});
            waitUntil([&] { return controller.state().multiSelect; });
            controller.add(CheckAllEvent{});
            // The first row stands for all of them; the test for an empty list guards first().
            waitUntil([&] { return !controller.state().nodes.isEmpty() && controller.state().nodes.first()->marked; });
            settleBeforeGrab();
            ok &= savePicture(page.grab(), stem + QStringLiteral("-multi-select.png"));
            // Multi-select is state of the shared controller, not of this page. Without switching
            // it off and waiting for that, the next look would be drawn in the mode too.
            controller.add(MultiSelectEvent{false});
            waitUntil([&] { return !controller.state().multiSelect; });
        }
    };
    forEachLook({ThemeMode::light}, {500, 599, 600, 1280, 1700}, [&](const ScreenLook& look) { shootPage(look, {}, shootMenus); });
    forEachLook({ThemeMode::dark}, {500, 1280}, [&](const ScreenLook& look) { shootPage(look, {}, shootMenus); });

    // Selects by name and waits until the state reports that name as selected. For a name no group
    // has, no event is sent and the result is false once the wait gives up.
    const auto selectGroup = [&](const QString& name) {
        for (const store::NodeListGroup& g : controller.state().groups)
            if (groupName(g) == name)
                controller.add(SelectGroupEvent{g});
        return waitUntil([&] {
            const NodeListState& s = controller.state();
            return s.selectedGroup && groupName(*s.selectedGroup) == name;
        });
    };
    // An empty group, then one of 10,000 nodes.
    controller.add(AddNodeGroupEvent{QStringLiteral("Empty")});
    // Added after "Empty", so the wait below for "Bulk" serves for both groups.
    controller.add(AddNodeGroupEvent{QStringLiteral("Bulk")});
    waitUntil([&] {
        return std::ranges::any_of(controller.state().groups, [](const auto& g) { return groupName(g) == QLatin1String("Bulk"); });
    });
    // Passes no `more`, since shootMenus needs a row 0 and this table has none.
    if (selectGroup(QStringLiteral("Empty")))
        forEachLook({ThemeMode::light}, {500, 1280}, [&](const ScreenLook& look) { shootPage(look, QStringLiteral("-empty"), {}); });
    QList<store::OutboundHandler> bulk;
    const QList<store::OutboundHandler> samples = sampleNodes();
    for (int i = 0; i < 10000; ++i) {
        // The eight samples repeat and only the name is new: i = 9 takes sample 1, the long
        // Singapore one, and calls it "Bulk node 10". Flags, latencies and addresses therefore
        // recur every eight rows.
        store::OutboundHandler node = samples[i % samples.size()];
        node.config.edit().mutable_outbound()->set_tag(QStringLiteral("Bulk node %1").arg(i + 1).toStdString());
        bulk << node;
    }
    // The rows are stored before the group is selected, so that selecting it finds all of them.
    // The selected name alone does not tell that the nodes have arrived, so their count is awaited
    // as well.
    dao.insertNodesIntoGroup(bulk, QStringLiteral("Bulk")).waitForFinished();
    if (selectGroup(QStringLiteral("Bulk")) && waitUntil([&] { return controller.state().nodes.size() == 10000; }))
        forEachLook({ThemeMode::light}, {500, 1280}, [&](const ScreenLook& look) { shootPage(look, QStringLiteral("-10000"), {}); });
    else
        QTextStream(stderr) << "the group of 10,000 did not load: " << controller.state().nodes.size() << Qt::endl;

    // Many groups: the chip row ends at the row's end, the narrow window has its drop-down.
    for (const char* group : {"Hong Kong", "Japan", "Singapore", "United States", "Germany", "Taiwan", "香港专线", "日本", "Backup"})
        controller.add(AddNodeGroupEvent{QString::fromUtf8(group)});
    // This run adds 14 groups, 3 and 2 above and 9 here, so a count of 16 relies on two more that
    // the list holds by itself.
    waitUntil([&] { return controller.state().groups.size() >= 16; });
    forEachLook({ThemeMode::light}, {500, 600, 1280}, [&](const ScreenLook& look) { shootPage(look, QStringLiteral("-many-groups"), {}); });

    // The name dialog: as it opens, and after Confirm on a name of spaces only.
    forEachLook({ThemeMode::light, ThemeMode::dark}, {0}, [&](const ScreenLook& look) {
        // The look's width plays no part: the dialog keeps its natural size and the name carries
        // no width. The single 0 in the list gives one pass for each language and theme.
        const QString stem =
            QStringLiteral("%1/text-input-%2-%3").arg(outDir, AppLocalizations{look.language}.localeName(), themeName(look.theme));
        TextInputDialog dialog(tr2(QStringLiteral("Add Group"), QStringLiteral("添加分组")), QString(), 1);
        // Uses show() rather than exec(), which would block here until someone closed the dialog.
        dialog.show();
        settleBeforeGrab();
        ok &= savePicture(dialog.grab(), stem + QStringLiteral(".png"));
        // Three spaces trim to nothing, so confirm() shows the hint and leaves the dialog open for
        // the second picture.
        dialog.setText(QStringLiteral("   "));
        dialog.confirm();
        settleBeforeGrab();
        ok &= savePicture(dialog.grab(), stem + QStringLiteral("-empty-hint.png"));
    });
    // Closed while the database, the core, the updater and the preferences it was given still
    // exist; they are locals declared before it.
    controller.close();
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::nodes

int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "nodes_page_screens", kaliro::nodes::run); }
