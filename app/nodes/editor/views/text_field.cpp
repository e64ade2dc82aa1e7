/*
 * Builds the caption, input and error label of one field and copies typed text into the caller's
 * string. Depending on options.lines, either m_line or m_box is created and the other stays null,
 * which is how the later methods tell the two kinds apart. Both kinds report changes through
 * edited(), which writes the string before it runs the callback.
 */
#include "app/nodes/editor/views/text_field.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kaliro::nodes::editor {

// Keeps a reference to bound, so the string must outlive the field.
TextField::TextField(const QString& label, QString& bound, const TextFieldOptions& options, QWidget* parent)
    : QWidget(parent), m_bound(bound), m_error(new QLabel(this))
{
    setObjectName(label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, this);
    caption->setProperty("textStyle", "secondary");
    column->addWidget(caption);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    if (options.lines > 1) {
        m_box = new QPlainTextEdit(this);
        // Filled before textChanged is connected, so showing the initial text does not count as an
        // edit.
        m_box->setPlainText(bound);
        m_box->setPlaceholderText(options.hint);
        m_box->setTabChangesFocus(true);
        const int lineHeight = QFontMetrics(m_box->font()).lineSpacing();
        m_box->setFixedHeight(lineHeight * options.lines + 18);
        connect(m_box, &QPlainTextEdit::textChanged, this, [this] { edited(m_box->toPlainText()); });
        line->addWidget(m_box);
    } else {
        m_line = new QLineEdit(bound, this);
        m_line->setPlaceholderText(options.hint);
        if (options.numeric)
            m_line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(m_line, &QLineEdit::textEdited, this, &TextField::edited);
        line->addWidget(m_line);
    }
    if (!options.suffix.isEmpty()) {
        auto* suffix = new QLabel(options.suffix, this);
        suffix->setProperty("textStyle", "secondary");
        line->addWidget(suffix);
    }
    column->addLayout(line);

    m_error->setProperty("textStyle", "error");
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();
    column->addWidget(m_error);
    if (options.maxWidth > 0)
        setMaximumWidth(options.maxWidth);
}

void TextField::edited(const QString& text)
{
    m_bound = text;
    if (m_onEdited)
        m_onEdited(text);
}

void TextField::setError(const QString& message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

QString TextField::error() const
{
    // isHidden() reports the explicit hide, so a message set before the window is shown is still
    // returned; isVisible() would be false then.
    return m_error->isHidden() ? QString() : m_error->text();
}

QString TextField::text() const
{
    return m_line ? m_line->text() : m_box->toPlainText();
}

void TextField::setText(const QString& text)
{
    if (m_line) {
        m_line->setText(text);
        // QLineEdit::setText emits no textEdited, so the buffer and callback are updated by hand;
        // setPlainText below reaches edited() through textChanged.
        edited(text);
    } else {
        m_box->setPlainText(text);
    }
}

QWidget* TextField::input() const
{
    if (m_line)
        return m_line;
    return m_box;
}

}  // namespace kaliro::nodes::editor
