/*
 * Stacks a caption, a line edit and a message label that starts hidden. The label itself holds the
 * error state: setError() writes its text and visibility, and error() reads both back.
 */
#include "app/frame/settings/advanced/views/settings_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kaliro::frame {

SettingsTextField::SettingsTextField(const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent), m_line(new QLineEdit(this)), m_error(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setProperty("textStyle", QStringLiteral("small"));
    layout->addWidget(caption);
    m_line->setPlaceholderText(hint);
    m_line->setAccessibleName(label);
    layout->addWidget(m_line);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setProperty("textStyle", QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
}

QString SettingsTextField::text() const { return m_line->text(); }
// QLineEdit emits textEdited only for the user's edits, so filling the field from code does not
// trigger handlers of that signal.
void SettingsTextField::setText(const QString& text) { m_line->setText(text); }

void SettingsTextField::setError(const std::optional<QString>& message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

// Asks for visibility relative to this field, because isVisible() would be false whenever the page
// or a parent is hidden, and a standing error would then read as none.
QString SettingsTextField::error() const { return m_error->isVisibleTo(this) ? m_error->text() : QString(); }

}  // namespace kaliro::frame
