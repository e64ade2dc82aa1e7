/*
 * Connects the widgets of the rule form to one RouterRuleFormModel, which holds the rule being
 * edited. User input goes to the model through signal handlers; the model reports changes through
 * its changed callback, and redraw() then writes the model's state back into the widgets. The
 * condition editors work on the model's own rule and ask it to refresh the condition kinds. The
 * constructor builds all widgets before it sets the callback, because redraw() touches nearly all
 * of them.
 */
#include "app/routing/views/rule_form/router_rule_form.h"

#include "app/base/localization.h"
#include "app/base/views/choice_chip.h"
#include "app/base/views/labeled_divider.h"
#include "app/base/views/toggle_switch.h"
#include "app/routing/control/rule_picker_models.h"
#include "app/routing/views/conditions/app_condition_editor.h"
#include "app/routing/views/conditions/condition_editor_base.h"
#include "app/routing/views/conditions/domain_condition_editor.h"
#include "app/routing/views/conditions/inbound_condition_editor.h"
#include "app/routing/views/conditions/ip_condition_editor.h"
#include "app/routing/views/rule_form/condition_panel.h"
#include "app/routing/views/rule_form/form_labels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kaliro::routing {

namespace {

// A picker over a list model: no widget per entry, and its width is not measured over
// every entry (10,000 nodes open at once).
QComboBox* picker(RulePickerModel* entries, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    combo->setMaxVisibleItems(12);
    combo->setModel(entries);
    // Setting a filled model makes the combo box select its first entry, so the index is cleared
    // after setModel(); nothing looks chosen until the model says so.
    combo->setCurrentIndex(-1);
    return combo;
}

QPushButton* toggleChip(const QString& label, QWidget* parent)
{
    auto* chip = new QPushButton(label, parent);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

// No entry becomes index -1, which shows the picker as empty. Signals are blocked because this
// writes the model's choice back and is no choice by the user.
void setCurrent(QComboBox* combo, std::optional<int> entry)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(entry.value_or(-1));
}

}  // namespace

RouterRuleForm::RouterRuleForm(const std::optional<zuel::RuleConfig>& rule, const store::DatabaseManagers& managers, QWidget* parent)
    : QWidget(parent), m_model(rule)
{
    setObjectName(QStringLiteral("routerRuleForm"));
    setMinimumWidth(400);
    QVBoxLayout* column = scrollingFormColumn(this);
    QWidget* content = column->parentWidget();

    m_name = new QLineEdit(m_model.name(), content);
    m_name->setObjectName(QStringLiteral("ruleNameField"));
    m_name->setPlaceholderText(QStringLiteral("规则名称"));
    // The text is set before this connection, so opening the form does not count as an edit.
    // redraw() leaves the field alone, and typing never has its cursor moved by it.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.setName(text); });
    column->addWidget(m_name);
    m_nameError = errorLabel(content);
    column->addWidget(m_nameError);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const QString actionLabels[] = {tr2(QStringLiteral("Node"), QStringLiteral("节点")),
                                    tr2(QStringLiteral("Selector"), QStringLiteral("选择器")), QStringLiteral("阻止")};
    // The index doubles as the OutboundType value, here and in redraw(), so the labels must stay
    // in the order of that enum. A click on chip 1 selects OutboundType(1), and redraw() then
    // marks chip 1.
    for (int i = 0; i < 3; ++i) {
        m_actions[i] = new ChoiceChip(actionLabels[i], content);
        connect(m_actions[i], &QPushButton::clicked, this, [this, i] { m_model.selectAction(OutboundType(i)); });
        actions->addWidget(m_actions[i]);
    }
    actions->addStretch(1);
    column->addLayout(actions);

    // Wraps a picker with its label and error line in one widget, so that redraw() can show or
    // hide the three together. The combo box and the error label move from the content widget to
    // the block.
    const auto pickerBlock = [&](const QString& label, QComboBox* combo, QLabel* error) {
        auto* block = new QWidget(content);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(4);
        blockColumn->addWidget(plainLabel(label, "secondary", block));
        combo->setParent(block);
        blockColumn->addWidget(combo);
        error->setParent(block);
        blockColumn->addWidget(error);
        column->addWidget(block);
        return block;
    };
    m_nodeEntries = nodePickerModel(m_model, this);
    m_nodes = picker(m_nodeEntries, content);
    m_nodes->setObjectName(QStringLiteral("nodePicker"));
    m_nodeError = errorLabel(content);
    m_nodePicker = pickerBlock(actionLabels[0], m_nodes, m_nodeError);
    // activated is emitted for a user's choice alone, not for setCurrentIndex(), so redraw()
    // cannot feed its own selection back into the model.
    connect(m_nodes, &QComboBox::activated, this, [this](int entry) { m_model.chooseNode(entry); });
    m_selectorEntries = selectorPickerModel(m_model, this);
    m_selectors = picker(m_selectorEntries, content);
    m_selectors->setObjectName(QStringLiteral("selectorPicker"));
    m_selectorError = errorLabel(content);
    m_selectorPicker = pickerBlock(actionLabels[1], m_selectors, m_selectorError);
    connect(m_selectors, &QComboBox::activated, this, [this](int entry) { m_model.chooseSelector(entry); });

    auto* matchAllRow = new QHBoxLayout;
    matchAllRow->addWidget(plainLabel(QStringLiteral("匹配所有"), nullptr, content), 1);
    m_matchAll = new ToggleSwitch(content);
    m_matchAll->setObjectName(QStringLiteral("matchAllSwitch"));
    m_matchAll->setChecked(m_model.rule().matchall());
    connect(m_matchAll, &ToggleSwitch::clicked, this, [this](bool on) {
        m_model.setMatchAll(on);
        // Cleared conditions show as empty editors when the switch goes off again.
        for (QWidget* editor : m_editors)
            static_cast<ConditionEditorBase*>(editor)->redraw();
    });
    matchAllRow->addWidget(m_matchAll);
    column->addLayout(matchAllRow);

    // The conditions sit in a widget of their own, so Match All can hide them in one step. It is
    // built without a parent and adopted on the next line.
    m_conditions = buildConditions(managers);
    m_conditions->setParent(content);
    column->addWidget(m_conditions);
    column->addStretch(1);

    // The callback is in place before the pickers load, so a change the model reports from then on
    // reaches the widgets. The redraw() at the end shows the starting state without waiting for
    // one.
    m_model.changed = [this] { redraw(); };
    loadRulePickers(m_model, managers, this);
    redraw();
}

// A change reported during destruction would make redraw() write to widgets that are going away,
// so the callback is removed first.
RouterRuleForm::~RouterRuleForm() { m_model.changed = nullptr; }

QWidget* RouterRuleForm::buildConditions(const store::DatabaseManagers& managers)
{
    auto* conditions = new QWidget;
    auto* column = new QVBoxLayout(conditions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new LabeledDivider(tr2(QStringLiteral("Condition"), QStringLiteral("条件")), conditions));
    column->addWidget(
        plainLabel(QStringLiteral("当所有条件成立时，规则匹配。如果条件数量为零，规则永远不会匹配。"), "secondary", conditions));
    m_fakeIp = new QCheckBox(QStringLiteral("Fake IP"), conditions);
    connect(m_fakeIp, &QCheckBox::toggled, this, [this](bool on) { m_model.setFakeIp(on); });
    column->addWidget(m_fakeIp);
    auto* networks = new QHBoxLayout;
    networks->setSpacing(8);
    networks->addWidget(plainLabel(QStringLiteral("Network"), nullptr, conditions));
    m_tcp = toggleChip(QStringLiteral("TCP"), conditions);
    m_udp = toggleChip(QStringLiteral("UDP"), conditions);
    // clicked is not emitted by setChecked(), so redraw() can set these chips without blocking
    // signals. The Fake IP box above uses toggled, which is, and therefore needs a blocker there.
    connect(m_tcp, &QPushButton::clicked, this, [this](bool on) { m_model.setNetwork(zuel::TCP, on); });
    connect(m_udp, &QPushButton::clicked, this, [this](bool on) { m_model.setNetwork(zuel::UDP, on); });
    networks->addWidget(m_tcp);
    networks->addWidget(m_udp);
    networks->addStretch(1);
    column->addLayout(networks);

    const auto refresh = [this] { m_model.refreshConditionKinds(); };
    zuel::RuleConfig& rule = m_model.rule();
    m_inbound = new InboundConditionEditor(rule, refresh);
    // The position of an editor is its ConditionKind value, as it is for the titles below and the
    // panels, so the three orders must change together with the enum. Each editor must derive from
    // ConditionEditorBase, because the Match All handler casts them with static_cast.
    m_editors = {m_inbound, new DomainConditionEditor(&rule, nullptr, managers, refresh), new IpConditionEditor(rule, managers, refresh),
                 new AppConditionEditor(rule, managers, refresh)};
    const QString titles[] = {tr2(QStringLiteral("Inbound"), QStringLiteral("入站")), tr2(QStringLiteral("Domain"), QStringLiteral("域名")),
                              QStringLiteral("IP"), tr2(QStringLiteral("App"), QStringLiteral("应用"))};
    for (int i = 0; i < 4; ++i) {
        // A header click only flips the panel's state in the model; redraw() then opens or closes
        // the panel through setOpen().
        m_panels[i] = new ConditionPanel(
            titles[i], m_editors[i], [this, i] { m_model.togglePanel(ConditionKind(i)); }, conditions);
        m_panels[i]->setObjectName(QStringLiteral("conditionPanel%1").arg(i));
        column->addWidget(m_panels[i]);
    }
    return conditions;
}

// Takes the pending tag out of the inbound editor and hands it to the model, so that it is part of
// what gets built. The editor is redrawn whether or not a rule came back, since its pending input
// has been taken either way. An empty result is passed on to the caller.
std::optional<zuel::RuleConfig> RouterRuleForm::buildResult()
{
    std::optional<zuel::RuleConfig> rule = m_model.buildRule(m_inbound->takePendingTag());
    m_inbound->redraw();
    return rule;
}

// Runs for each change the model reports, so its steps must bear repeating and must not send the
// written values back as user input.
void RouterRuleForm::redraw()
{
    const OutboundType action = m_model.action();
    for (int i = 0; i < 3; ++i)
        m_actions[i]->setSelected(int(action) == i);
    // The list is reset only when its row count differs from the model's, for example 0 rows shown
    // and 250 loaded. This comes before setCurrent(), because a model reset drops the combo box's
    // current index.
    if (m_nodeEntries->rowCount() != m_model.nodeEntryCount())
        m_nodeEntries->reset();
    if (m_selectorEntries->rowCount() != m_model.selectorEntryCount())
        m_selectorEntries->reset();
    setCurrent(m_nodes, m_model.chosenNodeEntry());
    setCurrent(m_selectors, m_model.chosenSelectorEntry());
    m_nodePicker->setVisible(action == OutboundType::node);
    m_selectorPicker->setVisible(action == OutboundType::selector);
    showError(m_nameError, m_model.nameError());
    showError(m_nodeError, m_model.nodeError());
    showError(m_selectorError, m_model.selectorError());

    const zuel::RuleConfig& rule = m_model.rule();
    m_matchAll->setChecked(rule.matchall());
    m_conditions->setVisible(!rule.matchall());
    {
        // setChecked() emits toggled when the value changes, which would call setFakeIp() from
        // inside a redraw.
        const QSignalBlocker blocker(m_fakeIp);
        m_fakeIp->setChecked(rule.fakeip());
    }
    m_tcp->setChecked(m_model.hasNetwork(zuel::TCP));
    m_udp->setChecked(m_model.hasNetwork(zuel::UDP));
    for (int i = 0; i < 4; ++i) {
        m_panels[i]->setOpen(m_model.isPanelOpen(ConditionKind(i)));
        m_panels[i]->setHighlighted(m_model.hasCondition(ConditionKind(i)));
    }
}

}  // namespace kaliro::routing
