#pragma once

#include "app/nodes/editor/field_errors.h"
#include "app/nodes/editor/views/text_field.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace kaliro::nodes::editor {

// "None" / "无": the drop-down entry that stands for no transport or no security.
QString noneChoiceLabel();

// A part of the node form. It knows its text fields by the keys its logic
// reports errors under and the parts nested in it by their key prefixes, so
// that showErrors() puts each message under its own field.
class FormPart : public QWidget {
    Q_OBJECT
public:
    explicit FormPart(QWidget* parent = nullptr);

    void showErrors(const FieldErrors& errors);
    // The shown field of that key, for tests and focus; none when not shown.
    TextField* field(const QString& key) const;

protected:
    QVBoxLayout* body() const { return m_body; }
    TextField* addText(QBoxLayout* layout, const QString& key, QString& bound, const TextFieldOptions& options = {});
    void addPart(QBoxLayout* layout, const QString& prefix, FormPart* part);
    // A row of a label and a switch; the switch reports each toggle.
    QAbstractButton* addSwitch(QBoxLayout* layout, const QString& label, bool on, std::function<void(bool)> toggled);
    // A labelled drop-down; picks report the chosen index. Closed, it takes the wheel
    // only while it has the focus.
    QComboBox* addChoice(QBoxLayout* layout, const QString& label, const QStringList& items, int current,
                         std::function<void(int)> picked, int maxWidth = 0);
    // A row in which the widgets share the width equally.
    static QBoxLayout* addRow(QBoxLayout* layout);

private:
    QVBoxLayout* m_body;
    QList<QPair<QString, QPointer<TextField>>> m_fields;
    QList<QPair<QString, QPointer<FormPart>>> m_parts;
};

// A part that its owner fills: it routes errors to what is added to it.
class FormGroup final : public FormPart {
public:
    explicit FormGroup(QWidget* parent) : FormPart(parent) {}
    using FormPart::addChoice;
    using FormPart::addPart;
    using FormPart::addRow;
    using FormPart::addSwitch;
    using FormPart::addText;
    using FormPart::body;
};

}  // namespace kaliro::nodes::editor
