/*
 * Builds a labelled form field as a column of caption, editor and message label, and creates the
 * editors that go into such fields. The text calls look at the editor's type at run time, so one
 * class serves both a one-line and a multi-line editor. The message takes part in the layout only
 * while it has text, and a note is added below it on first use.
 */
#include "app/servers/views/form_fields.h"

namespace kaliro::servers {

FormField::FormField(const QString& label, QWidget* editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, this);
    caption->setProperty("textStyle", QStringLiteral("secondary"));
    column->addWidget(caption);
    // The field becomes the editor's parent, so the editor is deleted with it.
    editor->setParent(this);
    column->addWidget(editor);
    m_error = new QLabel(this);
    m_error->setProperty("textStyle", QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();
    column->addWidget(m_error);
}

void FormField::setError(const QString& text)
{
    m_error->setText(text);
    // An empty text clears the error; the hidden label then takes no room in the column.
    m_error->setVisible(!text.isEmpty());
}

// isHidden() reports an explicit hide, while isVisible() is also false when the parent is not
// shown yet. An error set before the form appears is therefore still returned.
QString FormField::error() const { return m_error->isHidden() ? QString() : m_error->text(); }

QString FormField::text() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_editor))
        return line->text();
    if (auto* multi = qobject_cast<QPlainTextEdit*>(m_editor))
        return multi->toPlainText();
    return {};
}

void FormField::setText(const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(m_editor))
        line->setText(text);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(m_editor))
        multi->setPlainText(text);
}

void FormField::setNote(const QString& note)
{
    // Later calls reuse the label, so a second note replaces the first.
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setProperty("textStyle", QStringLiteral("small"));
        m_note->setWordWrap(true);
        m_note->setTextFormat(Qt::PlainText);
        layout()->addWidget(m_note);
    }
    m_note->setText(note);
}

QLineEdit* newLineEdit(const QString& objectName, bool masked)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPlainTextEdit* newMultiLineEdit(const QString& objectName, int height)
{
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(objectName);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(height);
    return edit;
}

}  // namespace kaliro::servers
