/*
 * Gives forms their common building blocks and a way to reach fields by key. Fields and nested
 * parts are registered as they are added, and both showErrors() and field() walk these two lists,
 * going down into parts by a dotted prefix. A widget put into the layout without addText() or
 * addPart() is not found by either.
 */
#include "app/nodes/editor/views/form_part.h"

#include "app/base/localization.h"
#include "app/base/views/toggle_switch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kaliro::nodes::editor {
namespace {

// A closed drop-down leaves the wheel to the scrolling form around it unless the user
// put the focus on it; otherwise scrolling the form past it would change its value.
class FocusedWheelComboBox final : public QComboBox {
public:
    // QComboBox by default also takes focus from the wheel, which would defeat the check below.
    explicit FocusedWheelComboBox(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (!hasFocus()) {
            // An ignored event goes on to the parent, which lets the form around it scroll.
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
};

}  // namespace

QString noneChoiceLabel() { return tr2(QStringLiteral("None"), QStringLiteral("无")); }

FormPart::FormPart(QWidget* parent) : QWidget(parent), m_body(new QVBoxLayout(this))
{
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
}

void FormPart::showErrors(const FieldErrors& errors)
{
    for (const auto& [key, field] : m_fields) {
        // A key without an error yields an empty text, so passing a new set also clears the old
        // messages.
        if (field)
            field->setError(errors.value(key));
    }
    for (const auto& [prefix, part] : m_parts) {
        if (part)
            part->showErrors(prefix.isEmpty() ? errors : errorsUnder(errors, prefix));
    }
}

// Own fields come first, then the parts in the order they were added. For "xhttp.Host" the part
// under "xhttp" is asked for "Host". The dot in the comparison keeps that part from claiming a key
// like "xhttpMode".
TextField* FormPart::field(const QString& key) const
{
    for (const auto& [fieldKey, field] : m_fields) {
        if (fieldKey == key && field)
            return field;
    }
    for (const auto& [prefix, part] : m_parts) {
        if (!part)
            continue;
        if (prefix.isEmpty()) {
            if (TextField* found = part->field(key))
                return found;
        } else if (key.startsWith(prefix + QLatin1Char('.'))) {
            if (TextField* found = part->field(key.mid(prefix.size() + 1)))
                return found;
        }
    }
    return nullptr;
}

TextField* FormPart::addText(QBoxLayout* layout, const QString& key, QString& bound, const TextFieldOptions& options)
{
    // The key doubles as the label when none is given; errors are matched by key, whatever the
    // label says.
    auto* field = new TextField(options.label.isEmpty() ? key : options.label, bound, options, this);
    layout->addWidget(field, 1, Qt::AlignTop);
    m_fields.append({key, field});
    return field;
}

void FormPart::addPart(QBoxLayout* layout, const QString& prefix, FormPart* part)
{
    layout->addWidget(part);
    m_parts.append({prefix, part});
}

QAbstractButton* FormPart::addSwitch(QBoxLayout* layout, const QString& label, bool on, std::function<void(bool)> toggled)
{
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, this);
    auto* toggle = new ToggleSwitch(this);
    toggle->setObjectName(label);
    // Set before the connection is made, so the initial state does not call the callback.
    toggle->setChecked(on);
    toggle->setAccessibleName(label);
    connect(toggle, &QAbstractButton::toggled, this, std::move(toggled));
    row->addWidget(caption);
    row->addStretch(1);
    row->addWidget(toggle);
    layout->addLayout(row);
    return toggle;
}

QComboBox* FormPart::addChoice(QBoxLayout* layout, const QString& label, const QStringList& items, int current,
                               std::function<void(int)> picked, int maxWidth)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* caption = new QLabel(label, this);
    caption->setProperty("textStyle", "secondary");
    auto* choice = new FocusedWheelComboBox(this);
    choice->setObjectName(label);
    choice->addItems(items);
    choice->setCurrentIndex(current);
    if (maxWidth > 0) {
        caption->setMaximumWidth(maxWidth);
        choice->setMaximumWidth(maxWidth);
    }
    // activated comes from the user's choice and not from setCurrentIndex(), so preselecting does
    // not call picked. Choosing the current item again does.
    connect(choice, &QComboBox::activated, this, std::move(picked));
    column->addWidget(caption);
    column->addWidget(choice);
    // Keeps caption and choice at the top when a neighbour in the row is taller.
    column->addStretch(1);
    // A limited width takes no stretch, which leaves the spare room to the other fields of the
    // row.
    layout->addLayout(column, maxWidth > 0 ? 0 : 1);
    return choice;
}

// The row belongs to the given layout. Fields added to it by addText() have equal stretch and
// share its width.
QBoxLayout* FormPart::addRow(QBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    layout->addLayout(row);
    return row;
}

}  // namespace kaliro::nodes::editor
