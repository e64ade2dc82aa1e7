/*
 * Asks for one text in a modal dialog and returns it trimmed, or nothing when the dialog is
 * cancelled. The constructor builds either a one-line or a longer field, and from then on whether
 * m_line is null decides which of the two is read, written and checked. Confirm runs the built-in
 * check first and then the caller's refusal on the trimmed text. A hint from either keeps the
 * dialog open; an empty hint stores the text and closes it. Editing the field takes the hint away
 * again.
 */
#include "app/nodes/views/text_input_dialog.h"

#include "app/base/localization.h"
#include "app/base/views/dialog_buttons.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::nodes {

TextInputCheck checkTextInput(const QString& text, bool oneLine)
{
    // Trimming comes before the line break test, so a break at either end of a paste does no harm:
    // "Work\n" passes as "Work", while "a\nb" is refused in a one-line field.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {{}, tr2(QStringLiteral("Cannot be empty"), QStringLiteral("不能为空"))};
    // A pasted line break would make a name that no chip or menu can show on one line.
    if (oneLine && (trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QLatin1Char('\r'))))
        return {{}, tr2(QStringLiteral("Cannot contain a line break"), QStringLiteral("不能包含换行"))};
    return {trimmed, {}};
}

TextInputDialog::TextInputDialog(const QString& title, const QString& guidance, int lines, QWidget* parent)
    : QDialog(parent), m_hint(new QLabel(this))
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    // A QLabel guesses the format by default, so a text that looks like markup would be rendered
    // instead of shown as written.
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("textStyle", QStringLiteral("title"));
    layout->addWidget(heading);
    QWidget* field = nullptr;
    if (lines <= 1) {
        m_line = new QLineEdit(this);
        field = m_line;
    } else {
        m_lines = new QPlainTextEdit(this);
        // Enter belongs to the text in this field, so Tab has to move the focus on for the buttons
        // to be reachable by keyboard.
        m_lines->setTabChangesFocus(true);
        m_lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // The height follows the field's own font: a line spacing of 16 and 3 lines give 66
        // pixels. Longer text scrolls.
        m_lines->setFixedHeight(QFontMetrics(m_lines->font()).lineSpacing() * lines + 18);
        field = m_lines;
    }
    field->setObjectName(QStringLiteral("textInputField"));
    field->setMinimumWidth(280);
    layout->addWidget(field);
    if (!guidance.isEmpty()) {
        m_guidance = new QLabel(guidance, this);
        m_guidance->setTextFormat(Qt::PlainText);
        m_guidance->setProperty("textStyle", QStringLiteral("small"));
        layout->addWidget(m_guidance);
    }
    m_hint->setObjectName(QStringLiteral("textInputHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setProperty("textStyle", QStringLiteral("error"));
    m_hint->hide();
    layout->addWidget(m_hint);

    auto* cancel = new QPushButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), this);
    auto* ok = new QPushButton(tr2(QStringLiteral("Confirm"), QStringLiteral("确定")), this);
    cancel->setProperty("variant", QStringLiteral("text"));
    ok->setProperty("variant", QStringLiteral("text"));
    // Enter in the one-line field confirms (the default button); in a longer field it
    // is a new line, which a QPlainTextEdit keeps for itself.
    cancel->setAutoDefault(false);
    // A push button in a QDialog is auto-default unless told otherwise, and could then take Enter
    // whatever setDefault says below.
    ok->setAutoDefault(false);
    ok->setDefault(m_line != nullptr);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &TextInputDialog::confirm);
    if (m_line)
        connect(m_line, &QLineEdit::textChanged, this, [this] { showHint({}); });
    else
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] { showHint({}); });
    layout->addLayout(newDialogButtonRow(cancel, ok));
}

QString TextInputDialog::fieldText() const { return m_line ? m_line->text() : m_lines->toPlainText(); }

QString TextInputDialog::text() const { return m_confirmed; }

// Asks isHidden, not isVisible, so the hint can be read even while the dialog itself is not shown.
QString TextInputDialog::hint() const { return m_hint->isHidden() ? QString() : m_hint->text(); }

void TextInputDialog::setText(const QString& text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_lines->setPlainText(text);
}

void TextInputDialog::showHint(const QString& hint)
{
    m_hint->setText(hint);
    // An empty hint also brings the guidance back: m_guidance exists only with a non-empty text,
    // so the two differ.
    m_hint->setVisible(!hint.isEmpty());
    // A refusal in the words of the guidance takes its place instead of repeating it.
    if (m_guidance)
        m_guidance->setVisible(hint != m_guidance->text());
}

void TextInputDialog::confirm()
{
    const TextInputCheck check = checkTextInput(fieldText(), m_line != nullptr);
    // The caller's refusal sees only text that passed the check, and is skipped when none was set,
    // since calling an empty std::function throws.
    const QString hint = !check.accepted() ? check.hint : m_refuse ? m_refuse(check.text) : QString();
    if (!hint.isEmpty()) {
        showHint(hint);
        return;
    }
    // Set before accept() ends exec(), so text() is ready for the caller; until a confirm succeeds
    // it is empty.
    m_confirmed = check.text;
    accept();
}

std::optional<QString> showTextInputDialog(QWidget* parent, const QString& title, const QString& guidance, int lines, TextRefusal refuse)
{
    TextInputDialog dialog(title, guidance, lines, parent);
    dialog.setRefusal(std::move(refuse));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

}  // namespace kaliro::nodes
