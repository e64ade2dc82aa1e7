/*
 * Shows and edits the domains and domain set names held by m_target. Adding or removing goes
 * through m_target and is followed by changedNow, which clears both chip rows and comes back to
 * fillChips to draw them from the target's current state. The constructor builds the set row
 * before the chooser, which takes it as parent, and both before the first fillChips.
 */
#include "app/routing/views/conditions/domain_condition_editor.h"

#include "app/base/localization.h"
#include "app/routing/views/conditions/condition_chips.h"
#include "app/routing/views/conditions/domain_entry_row.h"
#include "app/routing/views/conditions/domain_set_chooser.h"

#include <QLayout>
#include <QToolButton>

namespace kaliro::routing {

DomainConditionEditor::DomainConditionEditor(zuel::RuleConfig* rule, zuel::DnsRuleConfig* dnsRule, const store::DatabaseManagers& managers,
                                             std::function<void()> onChanged, QWidget* parent)
    : ConditionEditorBase(std::move(onChanged), parent), m_target(rule, dnsRule)
{
    m_column->addWidget(editorTitle(tr2(QStringLiteral("Domain"), QStringLiteral("域名")), this));
    m_domains = addChipRow();
    m_column->addWidget(new DomainEntryRow(
        [this](const zuel::common::geo::Domain& domain) {
            m_target.addDomain(domain);
            changedNow();
        },
        this));
    m_column->addWidget(editorTitle(tr2(QStringLiteral("Domain Set"), QStringLiteral("域名集合")), this));
    m_sets = addChipRow();
    // The chooser's button ends the set row and is kept when the row is redrawn.
    m_chooser = std::make_unique<DomainSetChooser>(
        managers,
        [this](const QString& name) {
            m_target.addDomainTag(name);
            changedNow();
        },
        m_sets);
    m_chooser->button()->setProperty(kKeptOnRedraw, true);
    fillChips();
}

// The chooser's type is complete only in this source file, and the unique_ptr needs that to delete
// it.
DomainConditionEditor::~DomainConditionEditor() = default;

void DomainConditionEditor::fillChips()
{
    addDomainChipsByType(m_domains, m_target.domains(), [this](const zuel::common::geo::Domain& domain) {
        m_target.removeDomain(domain);
        changedNow();
    });
    // These chips are built here and not with addListChips, whose removal works on one given list;
    // here it has to go through m_target.
    for (const QString& name : m_target.domainTags())
        m_sets->layout()->addWidget(setChip(
            name,
            [this, name] {
                m_target.removeDomainTag(name);
                changedNow();
            },
            m_sets));
    // Added after the chips so that it ends the row; redraw() took it out of the layout without
    // deleting it.
    m_sets->layout()->addWidget(m_chooser->button());
}

}  // namespace kaliro::routing
