/*
 * Builds the question about a host key seen for the first time and turns the user's choice into a
 * future of a bool. The approval asks its window getter anew at each call, answers false at once
 * when there is no window, and otherwise opens the prompt over it. The prompt's buttons only end
 * the dialog; the answer is read from the dialog's result, so closing it without a button answers
 * too.
 */
#include "app/servers/views/host_key_prompt.h"

#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/views/dialog_buttons.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::servers {

QDialog* newHostKeyPrompt(QWidget* parent, const QString& address, const QString& fingerprint)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("hostKeyPrompt"));
    dialog->setWindowTitle(tr2(QStringLiteral("Trust this server?"), QStringLiteral("信任此服务器？")));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title = new QLabel(tr2(QStringLiteral("Trust this server?"), QStringLiteral("信任此服务器？")), dialog);
    title->setProperty("textStyle", QStringLiteral("title"));
    column->addWidget(title);
    auto* text =
        new QLabel(tr2(QStringLiteral("The server %1 sent a host key seen for the first time. Accept it only if its fingerprint is the "
                                      "one the server shows:"),
                       QStringLiteral("服务器 %1 首次发来公钥。请确认其指纹与服务器上显示的一致后再接受："))
                       .arg(address),
                   dialog);
    // Plain text keeps the address literal: by default a label guesses the format and would render
    // markup found in it.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMaximumWidth(420);
    column->addWidget(text);
    auto* print = new QLabel(fingerprint, dialog);
    print->setObjectName(QStringLiteral("fingerprint"));
    print->setTextFormat(Qt::PlainText);
    // Selectable, so that the fingerprint can be copied and compared elsewhere.
    print->setTextInteractionFlags(Qt::TextSelectableByMouse);
    print->setWordWrap(true);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    print->setFont(mono);
    column->addWidget(print);
    auto* decline = new QPushButton(tr2(QStringLiteral("Decline"), QStringLiteral("拒绝")), dialog);
    auto* accept = new QPushButton(tr2(QStringLiteral("Accept"), QStringLiteral("接受")), dialog);
    accept->setObjectName(QStringLiteral("acceptHostKey"));
    column->addLayout(newDialogButtonRow(decline, accept));
    QObject::connect(decline, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

QFuture<bool> DialogHostKeyApproval::approve(const QString& address, const QString& fingerprint)
{
    // An empty getter counts as no window, just like one that returns null.
    QWidget* window = m_window ? m_window() : nullptr;
    if (!window)
        return QtFuture::makeReadyFuture(false);
    Completer<bool> answer;
    QDialog* dialog = newHostKeyPrompt(window, address, fingerprint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Escape and the title bar's close button end the dialog as Rejected and so give false.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer](int result) { answer.succeed(result == QDialog::Accepted); });
    // open() returns at once, so the caller gets the future while the question is still showing.
    dialog->open();
    return answer.future();
}

}  // namespace kaliro::servers
