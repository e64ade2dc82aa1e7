/*
 * Edits a caller's SubscriptionInput in place: each change of a field is copied into it at once,
 * so there is no separate step to collect the values. The link is first checked when validate() is
 * called; from then on, as long as a message shows, every edit of the link checks it again.
 */
#include "app/nodes/views/subscription_form.h"

#include "app/base/localization.h"
#include "app/nodes/subscription_link.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kaliro::nodes {

SubscriptionForm::SubscriptionForm(SubscriptionInput& input, QWidget* parent)
    : QWidget(parent),
      m_input(input),
      m_name(new QLineEdit(input.name, this)),
      m_link(new QPlainTextEdit(input.link, this)),
      m_linkError(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new QLabel(tr2(QStringLiteral("Name"), QStringLiteral("名称")), this));
    column->addWidget(m_name);
    column->addSpacing(8);
    column->addWidget(new QLabel(tr2(QStringLiteral("Subscription Address"), QStringLiteral("订阅地址")), this));
    column->addWidget(m_link);
    column->addWidget(m_linkError);
    column->addStretch();

    // Two lines high: a long link wraps instead of scrolling out of sight.
    m_link->setTabChangesFocus(true);
    // The height is two lines plus the document margin and the frame on both sides: with a line
    // spacing of 16, a margin of 4 and a frame of 1 it is 32 + 8 + 2 = 42.
    const QFontMetrics metrics(m_link->font());
    m_link->setFixedHeight(2 * metrics.lineSpacing() + 2 * int(m_link->document()->documentMargin()) + 2 * m_link->frameWidth());
    m_linkError->setProperty("textStyle", QStringLiteral("error"));
    m_linkError->setWordWrap(true);
    m_linkError->hide();

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_input.name = text; });
    connect(m_link, &QPlainTextEdit::textChanged, this, [this] {
        // Stored before the check, since validate() reads the input and not the field.
        m_input.link = m_link->toPlainText();
        if (!m_linkError->isHidden())
            validate();
    });
}

bool SubscriptionForm::validate()
{
    const std::optional<QString> error = subscriptionLinkError(m_input.link);
    m_linkError->setText(error.value_or(QString()));
    m_linkError->setVisible(error.has_value());
    return !error;
}

// Asks isHidden(), not isVisible(), so the message is also reported while the form itself is not
// on screen.
QString SubscriptionForm::linkError() const { return m_linkError->isHidden() ? QString() : m_linkError->text(); }

}  // namespace kaliro::nodes
