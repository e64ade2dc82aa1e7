/*
 * Keeps a column of chip rows in step with data that a subclass edits. An edit ends in changedNow,
 * which empties the registered rows, has the subclass's fillChips draw them again and then tells
 * the owner. The constructor draws nothing, so a subclass calls fillChips itself once its rows
 * exist.
 */
#include "app/routing/views/conditions/condition_editor_base.h"

#include "app/base/views/flow_layout.h"
#include "app/routing/control/condition_lists.h"
#include "app/routing/views/conditions/condition_chips.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::routing {

const char ConditionEditorBase::kKeptOnRedraw[] = "keptOnRedraw";

ConditionEditorBase::ConditionEditorBase(std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_onChanged(std::move(onChanged))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
}

QWidget* ConditionEditorBase::addChipRow()
{
    auto* row = new QWidget(this);
    new FlowLayout(row, 10, 10);
    m_column->addWidget(row);
    // Registering the row is what makes redraw() empty it; fillChips can then append without
    // doubling the chips.
    m_chipRows << row;
    return row;
}

QHBoxLayout* ConditionEditorBase::addInputRow(QLineEdit* field, const std::function<void()>& add)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    field->setParent(this);
    row->addWidget(field, 1);
    QToolButton* button = addButton(this);
    button->setObjectName(QStringLiteral("addEntryButton"));
    connect(button, &QToolButton::clicked, this, add);
    row->addWidget(button);
    m_column->addLayout(row);
    return row;
}

void ConditionEditorBase::redraw()
{
    for (QWidget* row : m_chipRows) {
        QLayout* layout = row->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            QWidget* chip = item->widget();
            if (chip && !chip->property(kKeptOnRedraw).toBool()) {
                // Deletion is put off because a redraw can start from a signal of this very chip,
                // whose handler is still running.
                chip->hide();
                chip->deleteLater();
            }
            // Frees just the layout item, not its widget, so a kept button lives on as a child of
            // the row.
            delete item;
        }
    }
    fillChips();
}

// The removal callbacks hold a reference to the list, which must therefore outlive the chips. They
// know the text but not its position, so with two equal entries it makes no difference which chip
// is used.
void ConditionEditorBase::addListChips(QWidget* row, google::protobuf::RepeatedPtrField<std::string>& list, ChipKind kind)
{
    for (const QString& text : texts(list)) {
        auto remove = [this, &list, text] {
            removeFirstText(list, text);
            changedNow();
        };
        row->layout()->addWidget(kind == ChipKind::entry ? entryChip(text, remove, row) : setChip(text, remove, row));
    }
}

void ConditionEditorBase::changedNow()
{
    redraw();
    if (m_onChanged)
        m_onChanged();
}

}  // namespace kaliro::routing
