/*
 * Edits the inbound tags of a rule in place: the chips come from the rule's own list, and a typed
 * tag is appended to that list by add(), which then reports the change. The rule is held by
 * reference, so it must outlive the editor.
 */
#include "app/routing/views/conditions/inbound_condition_editor.h"

#include "app/routing/control/condition_lists.h"
#include "app/routing/views/conditions/condition_chips.h"

#include <QLayout>
#include <QLineEdit>

namespace kaliro::routing {

InboundConditionEditor::InboundConditionEditor(zuel::RuleConfig& rule, std::function<void()> onChanged, QWidget* parent)
    : ConditionEditorBase(std::move(onChanged), parent), m_rule(rule)
{
    m_column->addWidget(editorTitle(QStringLiteral("入站"), this));
    m_chips = addChipRow();
    m_field = new QLineEdit;
    m_field->setPlaceholderText(QStringLiteral("入站"));
    addInputRow(m_field, [this] { add(); });
    fillChips();
}

QString InboundConditionEditor::takePendingTag()
{
    const QString tag = m_field->text();
    m_field->clear();
    return tag;
}

void InboundConditionEditor::add()
{
    // Emptiness is the one test, so spaces or a tag already listed are appended as typed.
    if (m_field->text().isEmpty())
        return;
    m_rule.add_inboundtags(takePendingTag().toStdString());
    changedNow();
}

void InboundConditionEditor::fillChips() { addListChips(m_chips, *m_rule.mutable_inboundtags(), ChipKind::entry); }

}  // namespace kaliro::routing
