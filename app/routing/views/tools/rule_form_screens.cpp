// Draws the router rule form (new and empty, with its errors, with every condition
// panel open) and each condition editor, offscreen, in English and Chinese, at 599
// (the page a narrow window shows) and 1000 wide (the dialog), over a store in a
// temporary directory with the default sets and a few nodes, and writes PNGs.
// Usage: rule_form_screens <output directory>
#include "app/base/views/screenshot_tool.h"
#include "app/nodes/views/tools/screenshot_store.h"
#include "app/routing/views/conditions/app_condition_editor.h"
#include "app/routing/views/conditions/domain_condition_editor.h"
#include "app/routing/views/conditions/inbound_condition_editor.h"
#include "app/routing/views/conditions/ip_condition_editor.h"
#include "app/routing/views/rule_form/router_rule_form.h"
#include "app/routing/views/tools/form_screens.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace kaliro::routing {
namespace {

// Puts three nodes in the store before a form is built. The middle tag is overlong on purpose, so
// the pictures show what becomes of a name that does not fit.
void storeNodes(const store::DatabaseManagers& managers)
{
    QList<store::OutboundHandlersCompanion> rows;
    for (const char* tag : {"Tokyo 01", "Singapore premium line with a name far too long for the picker", "Frankfurt"}) {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag(tag);
        store::OutboundHandlersCompanion row;
        row.config = config;
        rows << row;
    }
    // Blocks until the rows are in. Without the wait a form could be built and grabbed while the
    // store still lacks the nodes.
    managers.outboundHandlers().insertAll(rows).waitForFinished();
}

// A rule with a condition of every kind, long texts among them.
zuel::RuleConfig fullRule()
{
    zuel::RuleConfig rule;
    rule.set_rulename("Streaming sites through the fast selector, a rule with a long name");
    rule.set_selectortag("代理");
    rule.add_inboundtags("tun");
    rule.add_inboundtags("internal-dns-proxy");
    const std::pair<zuel::common::geo::DomainType, const char*> domains[] = {
        {zuel::common::geo::Plain, "google"},
        {zuel::common::geo::RootDomain, "example.com"},
        {zuel::common::geo::Full, "a-very-long-host-name.streaming.example.org"},
        {zuel::common::geo::Regex, "^ads\\..*"},
    };
    // Adds one entry for each of the four match types. The pointer from `add_geodomains()` belongs
    // to the rule, so nothing is freed here.
    for (const auto& [type, value] : domains) {
        zuel::common::geo::Domain* domain = rule.add_geodomains();
        domain->set_type(type);
        domain->set_value(value);
    }
    rule.add_domaintags("GFW");
    rule.add_domaintags("黑名单代理");
    // One IPv4 and one IPv6 range, so both notations appear in the IP condition.
    rule.add_dstcidrs("10.0.0.0/8");
    rule.add_dstcidrs("2001:db8::/32");
    rule.add_dstiptags("CN");
    zuel::AppId* app = rule.add_appids();
    app->set_type(zuel::Exact);
    // The doubled backslashes are C++ escapes; the stored path has single ones.
    app->set_value("C:\\Program Files\\Docker\\Docker\\Docker Desktop.exe");
    rule.add_apptags("代理");
    rule.add_networks(zuel::TCP);
    rule.set_fakeip(true);
    return rule;
}

// Takes all the pictures over one store and returns 0 when each was saved, 1 otherwise.
int run(const QString& outDir)
{
    // Declared before the database so that it is destroyed after it: the managers go first, then
    // the database, and last the directory is deleted.
    QTemporaryDir dir;
    store::AppDatabase db(nodes::screenshotStoreHooks(dir));
    const store::DatabaseManagers managers(db);
    storeNodes(managers);
    // Gathers the outcome with `&=`, which does not short-circuit: after a failed save the
    // remaining pictures are still taken.
    bool ok = true;

    // The form at 599 is the page's body; wide, it is shown in its dialog.
    const auto shootForm = [&](const QString& stem, const std::optional<zuel::RuleConfig>& rule,
                               const std::function<void(RouterRuleForm&)>& prepare, int height) {
        // A function and not a finished string, because `tr2` picks the text by language and the
        // same form is drawn in both.
        const auto title = [&rule] {
            return rule ? tr2(QStringLiteral("Edit Rule"), QStringLiteral("编辑规则"))
                        : tr2(QStringLiteral("Add Router Rule"), QStringLiteral("添加路由规则"));
        };
        // The factory beside it makes nothing but `RouterRuleForm`, which is what makes the
        // `static_cast` valid. Another form type here needs both lambdas changed.
        ok &= shootFormLooks(
            outDir, stem, title, height, [&] { return new RouterRuleForm(rule, managers); },
            [&](QWidget& form) { prepare(static_cast<RouterRuleForm&>(form)); });
    };
    shootForm(
        QStringLiteral("rule-form-empty"), std::nullopt, [](RouterRuleForm&) {}, 760);
    // Building a result from an untouched form brings up its errors; the result itself is of no
    // use and dropped.
    shootForm(
        QStringLiteral("rule-form-errors"), std::nullopt, [](RouterRuleForm& form) { (void)form.buildResult(); }, 760);
    // Much taller than the other two forms (1900 against 760) to make room for the open panels.
    shootForm(
        QStringLiteral("rule-form-panels-open"), fullRule(),
        [](RouterRuleForm& form) {
            // Finds the headers by object name. If the form renames them, the loop runs zero times
            // and the picture shows the panels unopened, without `ok` turning false.
            for (QWidget* header : form.findChildren<QWidget*>(QStringLiteral("conditionPanelHeader"))) {
                // Sends a release with no press before it, so this depends on the header reacting
                // to the release alone. The point (5, 5) is in the header's own coordinates, and
                // the held buttons are empty because the left one has just gone up.
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                // `sendEvent` delivers before it returns, so the event can live on the stack;
                // `postEvent` would need one on the heap.
                QCoreApplication::sendEvent(header, &release);
            }
        },
        1900);

    // Shared by the four editors below. The domain editor gets its address, so the rule has to
    // outlive each editor; `shootEditor` destroys them before it returns.
    zuel::RuleConfig rule = fullRule();
    // Draws one bare editor, without the form around it, in the light theme at both widths.
    const auto shootEditor = [&](const QString& stem, const std::function<QWidget*()>& make, int height) {
        forEachLook({ThemeMode::light}, {599, 1000}, [&](const ScreenLook& look) {
            // Each look gets a fresh editor, deleted at the end of its round, so no state carries
            // over to the next picture.
            std::unique_ptr<QWidget> editor(make());
            // The narrow look gives 599 - 16 = 583. The wide one gives 430 and not 1000, since an
            // editor fills just part of the dialog.
            editor->resize(look.width < 600 ? look.width - 16 : 430, height);
            editor->show();
            // Lets the shown editor settle before the grab, or the picture could catch it half
            // laid out.
            settleBeforeGrab(300);
            // The three-argument `arg` fills all places in one pass, so a percent sign in the
            // output path is not taken for a placeholder.
            ok &= savePicture(editor->grab(), QStringLiteral("%1/%2-%3.png").arg(outDir, stem, look.name()));
        });
    };
    shootEditor(
        QStringLiteral("condition-inbound"), [&] { return new InboundConditionEditor(rule, {}); }, 140);
    shootEditor(
        QStringLiteral("condition-domain"), [&] { return new DomainConditionEditor(&rule, nullptr, managers, {}); }, 300);
    shootEditor(
        QStringLiteral("condition-ip"), [&] { return new IpConditionEditor(rule, managers, {}); }, 240);
    shootEditor(
        QStringLiteral("condition-app"), [&] { return new AppConditionEditor(rule, managers, {}); }, 260);
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::routing

int main(int argc, char** argv) { return kaliro::runScreenshotTool(argc, argv, "rule_form_screens", kaliro::routing::run); }
