/*
 * Edits a rule's destination CIDRs and IP set names directly in the rule, which is held by
 * reference and must outlive the editor. The constructor draws the chips at once, while the two
 * database reads fill the set menu whenever they finish. A typed CIDR or a chosen set name changes
 * the rule first, and changedNow() reports it afterwards.
 */
#include "app/routing/views/conditions/ip_condition_editor.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/routing/control/condition_lists.h"
#include "app/routing/views/conditions/condition_chips.h"
#include "app/routing/views/conditions/set_menu_button.h"

#include <QLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kaliro::routing {

IpConditionEditor::IpConditionEditor(zuel::RuleConfig& rule, const store::DatabaseManagers& managers, std::function<void()> onChanged,
                                     QWidget* parent)
    : ConditionEditorBase(std::move(onChanged), parent), m_rule(rule)
{
    m_column->addWidget(editorTitle(QStringLiteral("IP"), this));
    m_cidrs = addChipRow();
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("cidrField"));
    m_field->setPlaceholderText(QStringLiteral("10.0.0.0/24"));
    m_field->setAccessibleName(QStringLiteral("IP"));
    addInputRow(m_field, [this] { add(); });
    m_column->addWidget(editorTitle(tr2(QStringLiteral("IP Set"), QStringLiteral("IP集合")), this));
    m_sets = addChipRow();
    m_setButton = std::make_unique<SetMenuButton>(
        m_sets,
        [this](const QString& name) {
            m_rule.add_dstiptags(name.toStdString());
            changedNow();
        },
        QStringList{tr2(QStringLiteral("Large IP Set"), QStringLiteral("IP大集合")),
                    tr2(QStringLiteral("Small IP Set"), QStringLiteral("IP小集合"))});
    // The button is made once, while fillChips() can run again and just puts it back, so a redraw
    // of the row must not delete it.
    m_setButton->button()->setProperty(kKeptOnRedraw, true);
    // Only the large sets' names are offered, not their opposite names.
    whenFinished(managers.greatIpSets().getAll(), this, [this](Outcome<QList<store::GreatIpSet>> read) {
        // After a failed read the submenu is not filled and so stays hidden; the other one is
        // unaffected.
        if (!read.ok())
            return;
        QStringList names;
        for (const store::GreatIpSet& set : *read.value)
            names << QString::fromStdString(set.greatIpSetConfig.name());
        m_setButton->fill(0, names);
    });
    whenFinished(managers.atomicIpSets().getAll(), this, [this](Outcome<QList<store::AtomicIpSet>> read) {
        if (!read.ok())
            return;
        QStringList names;
        for (const store::AtomicIpSet& set : *read.value)
            names << set.name;
        m_setButton->fill(1, names);
    });
    fillChips();
}

// Defined here because the header only declares SetMenuButton, and the unique_ptr needs the
// complete type to delete it.
IpConditionEditor::~IpConditionEditor() = default;

void IpConditionEditor::add()
{
    if (!addDestinationCidr(m_rule, m_field->text()))
        return;
    m_field->clear();
    changedNow();
}

void IpConditionEditor::fillChips()
{
    addListChips(m_cidrs, *m_rule.mutable_dstcidrs(), ChipKind::entry);
    addListChips(m_sets, *m_rule.mutable_dstiptags(), ChipKind::set);
    // Adding the button again moves it behind the chips just made, so it stays last in the row.
    m_sets->layout()->addWidget(m_setButton->button());
}

}  // namespace kaliro::routing
