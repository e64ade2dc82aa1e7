// Draws the selectors page (without selectors, with one, with many) and the home
// panel with its node selection card in automatic and manual mode, offscreen, in
// English and Chinese, at 480 and 1000 wide, light and dark, over a store in a
// temporary directory with sample nodes and selectors, and writes them as PNGs.
// Usage: selector_screens <output directory>
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/base/views/screenshot_tool.h"
#include "app/nodes/selectors/selector_list.h"
#include "app/nodes/views/text_input_dialog.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/core_control/proxy_state/testing/idle_proxy_core.h"
#include "app/frame/home/views/home_panel.h"
#include "app/frame/home/views/node_selection_card.h"
#include "app/nodes/selectors/selector_rules.h"
#include "app/nodes/selectors/selector_store.h"
#include "app/nodes/selectors/views/selectors_page.h"
#include "app/nodes/views/tools/screenshot_store.h"
#include "app/store/dao/database_managers.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QTemporaryDir>

namespace kaliro::frame {
namespace {

using nodes::selectors::SelectorStore;

using core_control::testing::IdleCore;
using core_control::testing::SampleStateStore;

// Turns an asynchronous store call into a plain one, returning the future's result or nothing for
// a void future. The store calls below go through it, so a step sees the writes made before it.
template <typename T>
T await(QFuture<T> future)
{
    // Once isFinished() holds, result() and waitForFinished() return without blocking; for a
    // failed future they rethrow its exception here.
    waitUntil([&] { return future.isFinished(); });
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Stores the sample nodes one at a time and returns the ids read back from the store. They come in
// the order of the query, so the first id need not belong to the first sample.
QList<qint64> storeSampleNodes(const store::OutboundHandlerDao& dao)
{
    const struct {
        const char* name;
        const char* country;
        const char* group;
    } samples[] = {
        {"Tokyo 01", "jp", "default"},
        {"Singapore premium line with a name far too long", "sg", "default"},
        {"Frankfurt", "de", "Streaming"},
        {"New York", "us", "Streaming"},
    };
    QList<qint64> ids;
    for (const auto& s : samples) {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag(s.name);
        config.mutable_outbound()->set_address("127.0.0.1");
        config.mutable_outbound()->set_port(443);
        store::OutboundHandler node(config);
        node.countryCode = QString::fromLatin1(s.country);
        await(dao.insertNodesIntoGroup({node}, QString::fromLatin1(s.group)));
    }
    for (const store::OutboundHandler& node : await(dao.queryNodes()))
        ids << node.id;
    return ids;
}

// Partial nodes (a node group), the lowest latency, and a chain whose second node is gone.
void storeStreamingSelector(const SelectorStore& selectors, const QList<qint64>& nodeIds)
{
    zuel::SelectorConfig streaming = nodes::selectors::newSelectorConfig(QStringLiteral("Streaming"));
    streaming.mutable_filter()->set_all(false);
    streaming.set_strategy(zuel::LEAST_PING);
    nodes::selectors::setLandHandlerIds(streaming, {nodeIds[0], 9999});
    await(selectors.insert(streaming));
    // The node group and the selector are both called Streaming, so the two arguments look alike.
    // The relation is written after the selector it belongs to.
    await(selectors.setGroupRelation(QStringLiteral("Streaming"), QStringLiteral("Streaming"), true));
}

void storeMoreSelectors(const SelectorStore& selectors)
{
    using nodes::selectors::newSelectorConfig;
    zuel::SelectorConfig gaming = newSelectorConfig(QStringLiteral("Gaming, a selector with a long name"));
    gaming.set_strategy(zuel::ALL_OK);
    gaming.set_balancestrategy(zuel::MEMORY);
    await(selectors.insert(gaming));
    await(selectors.insert(newSelectorConfig(QStringLiteral("Work"))));
}

// Returns 0 when every picture was saved and 1 otherwise. The page pictures depend on the store
// changes made between them, so a picture added in the middle must leave the selectors as the next
// one expects them.
int run(const QString& outDir)
{
    // Declared before the database and so destroyed after it: the directory is deleted once the
    // database object is gone.
    QTemporaryDir dir;
    store::AppDatabase db(nodes::screenshotStoreHooks(dir));
    const store::OutboundHandlerDao dao(db);
    const SelectorStore selectors(db);
    const QList<qint64> nodeIds = storeSampleNodes(dao);
    QList<store::NodeListGroup> groups;
    for (const store::OutboundHandlerGroup& group : await(dao.nodeGroups()))
        groups.push_back(group);
    // The callback holds its own copy of the groups as read here; groups stored later would not
    // appear in the menus.
    const nodes::selectors::SelectorViewContext context{&db, [groups] { return groups; }};

    PreferenceStore prefs = scratchPreferences(dir);
    // Written before the controller is built on the same preferences, so the manual chain is in
    // place from its start.
    prefs.setProxySelectorManualLandHandlers({nodeIds[1], nodeIds[2]});
    IdleCore core;
    // A fresh config serves unless the store already holds a selector with this tag, in which case
    // the stored one wins. The copy is kept because the selector is removed and inserted again
    // below.
    zuel::SelectorConfig proxy = nodes::selectors::newSelectorConfig(QStringLiteral("代理"));
    for (const zuel::SelectorConfig& s : await(selectors.readAll()))
        if (s.tag() == "代理")
            proxy = s;
    SampleStateStore stateStore(proxy);

    bool ok = true;
    // A new widget is made for each look, since the cards choose their texts while they are built.
    const auto shoot = [&](const QString& stem, const std::function<std::unique_ptr<QWidget>(int width)>& make, int height) {
        forEachLook({ThemeMode::light, ThemeMode::dark}, {480, 1000}, [&](const ScreenLook& look) {
            std::unique_ptr<QWidget> widget = make(look.width);
            widget->resize(look.width, height);
            widget->show();
            // Reads and layouts settle.
            settleBeforeGrab(300);
            // With &= the picture is still taken after an earlier failure: one bad file does not
            // stop the rest, but it makes the exit code 1.
            ok &= savePicture(widget->grab(), QStringLiteral("%1/%2-%3.png").arg(outDir, stem, look.name()));
        });
    };

    core_control::ProxyStateController controller(prefs, core, stateStore);
    // The width is ignored because shoot() resizes the finished page. The captures are references,
    // so the controller and context must outlive the pages.
    const auto page = [&](int) -> std::unique_ptr<QWidget> {
        return std::make_unique<nodes::selectors::SelectorsPage>(
            context, nodes::selectors::SelectorPushes{},
            [&](QWidget* parent) -> QWidget* {
                return new NodeSelectionCard(controller, context, nullptr, NodeSelectionCard::Placement::selectorsPage, parent);
            },
            nodes::selectors::SelectorsPage::defaultAskName());
    };
    await(selectors.remove(QStringLiteral("代理")));
    shoot(QStringLiteral("selectors-empty"), page, 600);
    storeStreamingSelector(selectors, nodeIds);
    shoot(QStringLiteral("selectors-one"), page, 800);
    // Streaming is removed and stored again so that the insertion order becomes 代理, Streaming,
    // Gaming, Work, which gives the third page four selectors.
    await(selectors.remove(QStringLiteral("Streaming")));
    await(selectors.insert(proxy));
    storeStreamingSelector(selectors, nodeIds);
    storeMoreSelectors(selectors);
    shoot(QStringLiteral("selectors-many"), page, 1300);

    // The name dialog of a new selector: as it opens, and refusing a name in use.
    forEachLook({ThemeMode::light, ThemeMode::dark}, {0}, [&](const ScreenLook& look) {
        // The dialog is not resized to a look's width, so the single width 0 is a filler and the
        // file name is built from language and theme alone.
        const QString stem =
            QStringLiteral("%1/selector-name-%2-%3").arg(outDir, AppLocalizations{look.language}.localeName(), themeName(look.theme));
        nodes::TextInputDialog dialog(tr2(QStringLiteral("Add Selector"), QStringLiteral("添加选择器")),
                                      nodes::selectors::duplicateSelectorNameText(), 1);
        dialog.setRefusal([](const QString& name) {
            return name == QLatin1String("Streaming") ? nodes::selectors::duplicateSelectorNameText() : QString();
        });
        dialog.show();
        settleBeforeGrab();
        ok &= savePicture(dialog.grab(), stem + QStringLiteral(".png"));
        dialog.setText(QStringLiteral("Streaming"));
        dialog.confirm();
        settleBeforeGrab();
        ok &= savePicture(dialog.grab(), stem + QStringLiteral("-in-use.png"));
    });

    for (const ProxySelectorMode mode : {ProxySelectorMode::automatic, ProxySelectorMode::manual}) {
        controller.add(core_control::ProxySelectorModeChangedEvent{mode});
        // In the manual round this brings out the balance strategies, which ManualModeCard hides
        // for a single node. Both events go out before the panel is built.
        controller.add(core_control::ManualNodeSelectionModeChangedEvent{ProxySelectorManualNodeSelectionMode::multiple});
        shoot(
            mode == ProxySelectorMode::automatic ? QStringLiteral("home-auto") : QStringLiteral("home-manual"),
            [&](int) { return std::make_unique<HomePanel>(controller, db, nullptr, context.groups); }, 1300);
    }
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::frame

int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "selector_screens", kaliro::frame::run); }
