/*
 * Lets the user add, edit, delete and reorder the rules of one custom mode. The editor keeps the
 * mode in m_mode, and the list model reads the rules through a plain pointer into it, so that
 * pointer has to be renewed whenever the message may move. Changes by the user go through
 * commit(), which applies them with the given ChangeMode function; a mode from outside comes in
 * through setMode(). Both emit modeChanged with the mode as it then is.
 */
#include "app/routing/views/rule_list/router_rule_list_editor.h"

#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/routing/control/router_rule_edits.h"
#include "app/routing/views/rule_list/router_rule_list_model.h"
#include "app/routing/views/rule_list/router_rule_list_view.h"
#include "app/routing/views/rule_list/rule_target_badge.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::routing {

RouterRuleListEditor::RouterRuleListEditor(NodeNameLookup& nodes, ShowRuleForm showRuleForm, ChangeMode changeMode, QWidget* parent)
    : QWidget(parent), m_showRuleForm(std::move(showRuleForm)), m_changeMode(std::move(changeMode))
{
    initRuleChips(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* add = new QPushButton(tr2(QStringLiteral("Add Router Rule"), QStringLiteral("添加路由规则")), this);
    add->setObjectName(QStringLiteral("addRouterRule"));
    add->setProperty("variant", QStringLiteral("tonal"));
    connect(add, &QPushButton::clicked, this, &RouterRuleListEditor::addRule);
    layout->addWidget(add, 0, Qt::AlignLeft);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("ruleListFrame"));
    // The selector names this one frame, so the border does not spread to frames nested in it.
    m_frame->setStyleSheet(QStringLiteral("QFrame#ruleListFrame { border: 1px solid palette(mid); border-radius: 10px; }"));
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_model = new RouterRuleListModel(nodes, this);
    m_list = new RouterRuleListView(m_frame);
    m_list->setModel(m_model);
    frameLayout->addWidget(m_list);
    layout->addWidget(m_frame, 1);
    connect(m_list, &RouterRuleListView::editRequested, this, &RouterRuleListEditor::editRule);
    connect(m_list, &RouterRuleListView::deleteRequested, this, &RouterRuleListEditor::deleteRule);
    connect(m_list, &RouterRuleListView::moveRequested, this, &RouterRuleListEditor::moveRule);

    m_dnsSlot = new QVBoxLayout();
    m_dnsSlot->setContentsMargins(0, 10, 0, 0);
    layout->addLayout(m_dnsSlot);
    showRules();
}

// Fields other than the rules are taken over and modeChanged is emitted even when the rules are
// the same. The local copy keeps the shown message alive while m_mode is overwritten, so the
// list's pointer into it stays valid once it is put back.
void RouterRuleListEditor::setMode(const store::CustomRouteMode& mode)
{
    // The mode as stored after this editor's own change: nothing to show again (and
    // the list keeps its scroll position). Rules equal to the shown ones but in another
    // message keep the shown message, which the list reads.
    const store::SharedMessage<zuel::RouterConfig> shown = m_mode.routerConfig;
    // The cheap test for a shared message comes first, so the rules are serialized only when the
    // messages are separate.
    const bool same = mode.id == m_mode.id &&
                      (mode.routerConfig.sharesWith(shown) || mode.routerConfig->SerializeAsString() == shown->SerializeAsString());
    m_mode = mode;
    if (same)
        m_mode.routerConfig = shown;
    else
        showRules();
    emit modeChanged(m_mode);
}

// Must run after each replacement of the shown message, as it gives the list the new address. A
// mode without rules hides the whole frame, so no empty border remains.
void RouterRuleListEditor::showRules()
{
    m_model->setRules(&*m_mode.routerConfig);
    m_frame->setVisible(m_mode.routerConfig->rules_size() > 0);
}

// The change must have been applied to m_mode by the time m_changeMode returns, because
// showRules() and modeChanged use the mode straight away. The future tells when storing is done,
// so the list shows the change before that.
QFuture<void> RouterRuleListEditor::commit(const ModeChange& change, bool rulesChanged)
{
    // The list must not read the rules while they change where they are kept.
    if (rulesChanged)
        m_model->setRules(nullptr);
    QFuture<void> stored = m_changeMode(m_mode, change);
    if (rulesChanged)
        showRules();
    emit modeChanged(m_mode);
    return stored;
}

// For changes that leave the rules alone: the list keeps its pointer throughout and is not
// refreshed.
QFuture<void> RouterRuleListEditor::changeMode(const ModeChange& change) { return commit(change, false); }

void RouterRuleListEditor::addRule()
{
    m_showRuleForm(tr2(QStringLiteral("Add Router Rule"), QStringLiteral("添加路由规则")), std::nullopt,
                   [this, guard = QPointer<RouterRuleListEditor>(this)](const zuel::RuleConfig& rule) -> QFuture<void> {
                       if (!guard)
                           return failedFuture(Error(tr2(QStringLiteral("The rule list has changed"), QStringLiteral("规则列表已改变"))));
                       // The change holds the rule by reference, so it may be used during this
                       // call but not kept for later.
                       return commit([&rule](store::CustomRouteMode& mode) { insertRuleAtTop(mode.routerConfig.edit(), rule); }, true);
                   });
}

void RouterRuleListEditor::editRule(int position)
{
    if (position < 0 || position >= m_mode.routerConfig->rules_size())
        return;
    // The id and position are those at opening, for the check on Save. The guard is tested first,
    // since m_mode cannot be read once the editor is gone. With position 4 of 5 rules open and one
    // rule deleted meanwhile, 4 >= 4 refuses the save.
    const qint64 id = m_mode.id;
    m_showRuleForm(tr2(QStringLiteral("Edit Rule"), QStringLiteral("编辑规则")), m_mode.routerConfig->rules(position),
                   [this, guard = QPointer<RouterRuleListEditor>(this), id, position](const zuel::RuleConfig& rule) -> QFuture<void> {
                       // The editor went, or shows another mode or fewer rules by now.
                       if (!guard || m_mode.id != id || position >= m_mode.routerConfig->rules_size())
                           return failedFuture(Error(tr2(QStringLiteral("The rule list has changed"), QStringLiteral("规则列表已改变"))));
                       return commit(
                           [&rule, position](store::CustomRouteMode& mode) { *mode.routerConfig.edit().mutable_rules(position) = rule; },
                           true);
                   });
}

void RouterRuleListEditor::deleteRule(int position)
{
    if (position < 0 || position >= m_mode.routerConfig->rules_size())
        return;
    (void)commit([position](store::CustomRouteMode& mode) { removeRule(mode.routerConfig.edit(), position); }, true);
}

// The namespace is spelled out in the call because this method's name hides the free function that
// does the move.
void RouterRuleListEditor::moveRule(int from, int to)
{
    (void)commit([from, to](store::CustomRouteMode& mode) { routing::moveRule(mode.routerConfig.edit(), from, to); }, true);
}

}  // namespace kaliro::routing
