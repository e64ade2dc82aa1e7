/*
 * Shows the route modes as chips with the rules of the chosen one below. Control runs in a circle:
 * chips, the add button and the rule editors ask RouteModesModel for a change, and the states from
 * its stream come back through follow(), which picks the page and rebuilds the chips. Built-in
 * rules are drawn by a view made anew for each mode, custom ones by a single editor that is kept
 * and given the mode to show.
 */
#include "app/routing/views/modes/route_modes_view.h"

#include "app/base/localization.h"
#include "app/base/views/busy_spinner.h"
#include "app/base/views/choice_chip.h"
#include "app/base/views/selectable_menu_chip.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/control/node_name_lookup.h"
#include "app/routing/rules/routing_display_names.h"
#include "app/routing/views/modes/default_mode_rules_view.h"
#include "app/routing/views/dns/dns_rule_list_editor.h"
#include "app/routing/views/rule_list/router_rule_list_editor.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

// Used as indexes into m_stack, so the constructor must add the pages in this order.
enum Page { loadingPage, errorPage, contentPage };

// The content area leaves this much free at its bottom, above the floating button.
constexpr int kBottomSpace = 70;

// Scrolls along one orientation only. The bar of the other is off, and the resizable content is
// fitted to the viewport.
QScrollArea* newScrollArea(Qt::Orientation orientation, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(orientation == Qt::Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(orientation == Qt::Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return area;
}

}  // namespace

// The parameters are moved into the members first, so the body must use m_context and not the
// emptied context. The model and the name lookup come before the editors that are built on them.
RouteModesView::RouteModesView(RouteModesContext context, AskNewMode askNewMode, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_askNewMode(std::move(askNewMode))
{
    m_model = new RouteModesModel(m_context.managers, m_context.sendEvent, this);
    m_nodes = new NodeNameLookup(m_context.managers, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusySpinner(24, loading), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    m_error = new QLabel(m_stack);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_error);

    auto* content = new QWidget(m_stack);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* top = new QHBoxLayout();
    auto* strip = newScrollArea(Qt::Horizontal, content);
    strip->setObjectName(QStringLiteral("modeChipStrip"));
    auto* chips = new QWidget(strip);
    m_chips = new QHBoxLayout(chips);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(5);
    strip->setWidget(chips);
    // Measured while the row has no chips and no margins, so the hint adds nothing and the strip
    // is 40 high.
    strip->setFixedHeight(chips->sizeHint().height() + 40);
    top->addWidget(strip, 1);
    auto* add = new QToolButton(content);
    add->setObjectName(QStringLiteral("addRouteMode"));
    add->setIcon(themedIcon(QStringLiteral("add"), palette().color(QPalette::Text)));
    add->setAutoRaise(true);
    connect(add, &QToolButton::clicked, this, &RouteModesView::createCustomMode);
    top->addWidget(add, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* rules = new QStackedWidget(content);
    rules->setObjectName(QStringLiteral("modeRules"));
    m_builtInArea = newScrollArea(Qt::Vertical, rules);
    rules->addWidget(m_builtInArea);
    m_editor = new RouterRuleListEditor(
        *m_nodes, m_context.showRuleForm,
        [this](store::CustomRouteMode& shown, const ModeChange& change) {
            // The rules change where the model keeps them: the editor's share goes first,
            // so that they change in place, and comes back changed.
            const qint64 id = shown.id;
            // The id was read beforehand because emptying shown resets it too. A mode the model
            // does not hold is left as it is.
            if (m_model->state().customMode(id))
                shown = store::CustomRouteMode();
            QFuture<void> stored = m_model->changeCustomMode(id, change);
            // Looked up again after the change instead of keeping an earlier pointer. The copy is
            // taken as soon as changeCustomMode returns, without waiting for the future. If the
            // mode is no longer there, shown stays empty.
            if (const store::CustomRouteMode* changed = m_model->state().customMode(id))
                shown = *changed;
            return stored;
        },
        rules);
    m_editor->setContentsMargins(0, 0, 0, kBottomSpace);
    // The DNS list changes the mode through the rule editor, so router and DNS edits take the same
    // path to the model.
    m_dnsRules = new DnsRuleListEditor(
        showDnsRuleForm(m_context.formHost, m_context.managers), [this](const ModeChange& change) { return m_editor->changeMode(change); },
        m_editor);
    m_editor->dnsRulesSlot()->addWidget(m_dnsRules);
    // The way back: the DNS list gets the mode from the editor whenever that reports a change.
    connect(m_editor, &RouterRuleListEditor::modeChanged, m_dnsRules, &DnsRuleListEditor::setMode);
    rules->addWidget(m_editor);
    column->addWidget(rules, 1);
    m_stack->addWidget(content);

    // Subscribed last, because follow() uses the stack, the chips and the editor, which must exist
    // when a state arrives.
    m_subscription = m_model->stateStream().subscribe(this, [this](const RouteModesState& state) { follow(state); });
}

// A missing layout and a width not yet known both become NaN, which is below no limit, so the
// window counts as not compact.
bool isCompactWindow(const LayoutModel* layout) { return isCompactWidth(QSizeF(layout ? layout->width.value_or(qQNaN()) : qQNaN(), 0)); }

bool RouteModesView::compact() const { return isCompactWindow(m_context.layout); }

void RouteModesView::createCustomMode()
{
    // The question can be any function passed to the constructor, so an empty name is turned away
    // here as well, besides a cancelled dialog.
    const std::optional<NewRouteMode> chosen = m_askNewMode(this);
    if (!chosen || chosen->name.isEmpty())
        return;
    (void)m_model->createCustomMode(chosen->name, chosen->copyOf);
}

// Loading is checked before the error, so an error shows only once loading is over. Both return
// early and leave the chips and rules as last built.
void RouteModesView::follow(const RouteModesState& state)
{
    if (state.loading) {
        m_stack->setCurrentIndex(loadingPage);
        return;
    }
    if (state.loadError) {
        m_error->setText(*state.loadError);
        m_stack->setCurrentIndex(errorPage);
        return;
    }
    m_stack->setCurrentIndex(contentPage);
    rebuildChips(state);
    showRules(state);
}

void RouteModesView::rebuildChips(const RouteModesState& state)
{
    // takeAt only removes the item from the layout, so the widget and the item are deleted one by
    // one. The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* strip = m_chips->parentWidget();
    const Language language = currentLocalizations().value_or(AppLocalizations{}).language;
    for (const DefaultRouteMode mode : {DefaultRouteMode::black, DefaultRouteMode::white, DefaultRouteMode::proxyAll}) {
        auto* chip = new ChoiceChip(defaultRouteModeLabel(mode, language), strip);
        // shown holds either a built-in mode or a custom id, so a chip of one kind is never
        // selected by a value of the other.
        chip->setSelected(state.shown == ShownRouteMode(mode));
        connect(chip, &ChoiceChip::clicked, this, [this, mode] { m_model->showMode(mode); });
        m_chips->addWidget(chip);
    }
    // The handlers capture copies of the id and the row, since state is only borrowed for this
    // call.
    for (const store::CustomRouteMode& row : state.customModes) {
        // Custom modes have no rename: the chip's menu holds only Delete.
        m_chips->addWidget(new SelectableMenuChip(
            row.name, state.shown == ShownRouteMode(row.id), [this, id = row.id] { m_model->showMode(id); },
            [this, row] { (void)m_model->deleteCustomMode(row); }, {}, strip));
    }
    m_chips->addStretch(1);
}

void RouteModesView::showRules(const RouteModesState& state)
{
    // The cast is unchecked: it relies on the editor being a direct page of the modeRules stack,
    // which became its parent in addWidget.
    auto* rules = static_cast<QStackedWidget*>(m_editor->parentWidget());
    if (const store::CustomRouteMode* custom = state.shownCustomMode()) {
        // Forgetting the built-in mode makes the next one build its view afresh: after black, a
        // custom mode and black again, none differs from black.
        m_builtInShown.reset();
        m_editor->setMode(*custom);
        rules->setCurrentWidget(m_editor);
        return;
    }
    // A custom id for which no mode was found ends up here too and gets the rules of black.
    const auto* builtIn = std::get_if<DefaultRouteMode>(&state.shown);
    const DefaultRouteMode mode = builtIn ? *builtIn : DefaultRouteMode::black;
    // A new state with the same mode keeps the view, and with it the expanded tiles and the scroll
    // position.
    if (m_builtInShown != mode) {
        m_builtInShown = mode;
        // takeWidget gives up ownership, so the old view has to be deleted here; the first time it
        // is null. setWidget then takes over the new one.
        delete m_builtInArea->takeWidget();
        auto* view = new DefaultModeRulesView(mode, compact());
        view->layout()->setContentsMargins(0, 0, 0, kBottomSpace);
        m_builtInArea->setWidget(view);
    }
    rules->setCurrentWidget(m_builtInArea);
}

}  // namespace kaliro::routing
