/*
 * Stacks a title over two numeric fields bound to a RangeFields object that must outlive the
 * widget.
 */
#include "app/nodes/editor/views/range_editor.h"

#include <QBoxLayout>
#include <QLabel>

namespace kaliro::nodes::editor {

RangeEditor::RangeEditor(RangeFields& fields, const QString& title, QWidget* parent) : FormPart(parent)
{
    // Tells ranges apart when a form has several, since their field keys are alike.
    setObjectName(title);
    body()->setSpacing(6);
    body()->addWidget(new QLabel(title, this));
    QBoxLayout* row = addRow(body());
    addText(row, QStringLiteral("From"), fields.from, {.numeric = true});
    addText(row, QStringLiteral("To"), fields.to, {.numeric = true});
}

}  // namespace kaliro::nodes::editor
