#include "app/nodes/views/text_input_dialog.h"

#include "app/base/localization.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::nodes {

TextInputDialog::TextInputDialog(const QString& title, const QString& guidance, int lines, QWidget* parent)
    : QDialog(parent), m_field(new QPlainTextEdit(this))
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("textStyle", QStringLiteral("title"));
    layout->addWidget(heading);
    m_field->setTabChangesFocus(true);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const int lineHeight = QFontMetrics(m_field->font()).lineSpacing();
    m_field->setFixedHeight(lineHeight * std::max(1, lines) + 18);
    m_field->setMinimumWidth(280);
    layout->addWidget(m_field);
    if (!guidance.isEmpty()) {
        auto* help = new QLabel(guidance, this);
        help->setTextFormat(Qt::PlainText);
        help->setProperty("textStyle", QStringLiteral("small"));
        layout->addWidget(help);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), QDialogButtonBox::RejectRole);
    QPushButton* ok = buttons->addButton(tr2(QStringLiteral("Confirm"), QStringLiteral("确定")), QDialogButtonBox::ActionRole);
    cancel->setProperty("variant", QStringLiteral("text"));
    ok->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &TextInputDialog::confirm);
    layout->addWidget(buttons);
}

QString TextInputDialog::text() const { return m_field->toPlainText(); }

void TextInputDialog::setText(const QString& text) { m_field->setPlainText(text); }

void TextInputDialog::confirm()
{
    if (!text().isEmpty())
        accept();
}

std::optional<QString> showTextInputDialog(QWidget* parent, const QString& title, const QString& guidance, int lines)
{
    TextInputDialog dialog(title, guidance, lines, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

}  // namespace kaliro::nodes
