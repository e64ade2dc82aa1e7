/*
 * Edits the app part of a rule in place: the matchers and app set names are drawn from m_rule, and
 * adding or deleting one changes the rule's own lists. Each such change ends in changedNow, where
 * the base class clears the chip rows, fillChips draws matchers and sets again, and the owner's
 * callback runs last. The rule is held by reference, so it has to outlive the editor. The names
 * offered in the set menu come separately, from a database read.
 */
#include "app/routing/views/conditions/app_condition_editor.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/views/divider.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/control/condition_lists.h"
#include "app/routing/rules/condition_labels.h"
#include "app/routing/views/conditions/condition_chips.h"
#include "app/routing/views/conditions/set_menu_button.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::routing {

namespace {

// One matcher: its value over its type label, a delete button at the end, a line under.
QWidget* matcherRow(const zuel::AppId& appId, std::function<void()> remove, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("appMatcherRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* value = new QLabel(QString::fromStdString(appId.value()), row);
    // Left to itself, QLabel guesses the format and could render a value that looks like HTML
    // instead of showing it as typed.
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    auto* type = new QLabel(appIdTypeLabel(appId.type()), row);
    type->setProperty("textStyle", QStringLiteral("small"));
    texts->addWidget(value);
    texts->addWidget(type);
    line->addLayout(texts, 1);
    auto* del = new QToolButton(row);
    del->setObjectName(QStringLiteral("deleteMatcherButton"));
    del->setProperty("variant", QStringLiteral("plainIcon"));
    del->setIcon(themedIcon(QStringLiteral("close"), row->palette().color(QPalette::WindowText)));
    del->setToolTip(tr2(QStringLiteral("Delete"), QStringLiteral("删除")));
    QObject::connect(del, &QToolButton::clicked, row, std::move(remove));
    line->addWidget(del);
    column->addLayout(line);
    column->addWidget(newDivider(row));
    return row;
}

}  // namespace

AppConditionEditor::AppConditionEditor(zuel::RuleConfig& rule, const store::DatabaseManagers& managers, std::function<void()> onChanged,
                                       QWidget* parent)
    : ConditionEditorBase(std::move(onChanged), parent), m_rule(rule)
{
    m_column->addWidget(editorTitle(tr2(QStringLiteral("App"), QStringLiteral("应用")), this));
    m_matchers = new QWidget(this);
    auto* matchers = new QVBoxLayout(m_matchers);
    matchers->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_matchers);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("appTypePicker"));
    m_type->setFixedWidth(120);
    m_type->setToolTip(tr2(QStringLiteral("Type"), QStringLiteral("类型")));
    for (const int type : {zuel::Keyword, zuel::Prefix, zuel::Exact})
        m_type->addItem(appIdTypeLabel(type), type);
    // Created without a parent; addInputRow makes the editor its parent.
    m_field = new QLineEdit;
    m_field->setPlaceholderText(QStringLiteral("应用"));
    QHBoxLayout* input = addInputRow(m_field, [this] { add(); });
    input->insertWidget(0, m_type);
    m_column->addWidget(editorTitle(tr2(QStringLiteral("App Set"), QStringLiteral("应用集合")), this));
    m_sets = addChipRow();
    m_setButton = std::make_unique<SetMenuButton>(m_sets, [this](const QString& name) {
        m_rule.add_apptags(name.toStdString());
        changedNow();
    });
    // redraw() deletes the widgets it takes out of a chip row unless they carry this property.
    // m_setButton goes on using its button, and fillChips puts the same one back each time.
    m_setButton->button()->setProperty(kKeptOnRedraw, true);
    whenFinished(managers.appSets().getAll(), this, [this](Outcome<QList<store::AppSet>> read) {
        if (!read.ok())
            return;
        QStringList names;
        for (const store::AppSet& set : *read.value)
            names << set.name;
        m_setButton->fill(names);
    });
    // The first drawing has to come last, as it uses m_matchers, m_sets and m_setButton. The base
    // constructor could not do it, because fillChips is pure virtual there.
    fillChips();
}

// Defined here because the unique_ptr needs the complete SetMenuButton to delete it, and the
// header just declares that class.
AppConditionEditor::~AppConditionEditor() = default;

void AppConditionEditor::add()
{
    zuel::AppId appId;
    appId.set_type(zuel::AppIdType(m_type->currentData().toInt()));
    appId.set_value(m_field->text().toStdString());
    *m_rule.add_appids() = appId;
    m_field->clear();
    changedNow();
}

void AppConditionEditor::fillChips()
{
    // The matcher rows are not a registered chip row, so redraw() leaves them alone and they are
    // cleared here.
    QLayout* matchers = m_matchers->layout();
    while (QLayoutItem* item = matchers->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // The click that led here may come from a button inside this row, so the row must
            // survive until the event loop runs again. Hiding it keeps it from showing at its old
            // place meanwhile.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    // Each delete action keeps its own copy of the matcher, since the loop's reference points into
    // the very list that the removal changes.
    for (const zuel::AppId& appId : m_rule.appids())
        matchers->addWidget(matcherRow(
            appId,
            [this, appId] {
                removeFirstAppId(*m_rule.mutable_appids(), appId);
                changedNow();
            },
            m_matchers));
    addListChips(m_sets, *m_rule.mutable_apptags(), ChipKind::set);
    m_sets->layout()->addWidget(m_setButton->button());
}

}  // namespace kaliro::routing
