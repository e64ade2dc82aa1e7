/*
 * Lays out the confirmation question and maps its two buttons to the dialog's result: Cancel to
 * reject(), Delete to accept(). It deletes nothing itself; AccountDetails listens for accepted()
 * and starts the deletion. The texts are taken in the current language on construction, which
 * suffices because the caller makes a new dialog for each question.
 */
#include "app/frame/account/views/delete_account_dialog.h"

#include "app/base/localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::frame {

DeleteAccountDialog::DeleteAccountDialog(QWidget* parent)
    : QDialog(parent),
      m_cancel(new QPushButton(tr2(QStringLiteral("Cancel"), QStringLiteral("取消")), this)),
      m_delete(new QPushButton(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), this))
{
    setObjectName(QStringLiteral("deleteAccountDialog"));
    const QString title = tr2(QStringLiteral("Delete Account"), QStringLiteral("删除账户"));
    setWindowTitle(title);
    // Screen readers get the same name as the window title.
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(0);
    auto* heading = new QLabel(title, this);
    heading->setProperty("textStyle", QStringLiteral("title"));
    column->addWidget(heading);
    column->addSpacing(12);
    auto* text = new QLabel(tr2(QStringLiteral("Are you sure you want to delete your account? This action cannot be undone."),
                                QStringLiteral("确定要删除账户吗？此操作无法撤销。")), this);
    text->setObjectName(QStringLiteral("deleteAccountText"));
    // With the fixed width of 400 and side margins of 24 the text has 352 pixels, so the question
    // wraps and the dialog grows in height instead of width.
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(20);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_delete->setProperty("variant", QStringLiteral("error"));
    // A stray Enter keeps the account.
    m_cancel->setDefault(true);
    actions->addWidget(m_cancel);
    actions->addSpacing(8);
    actions->addWidget(m_delete);
    column->addLayout(actions);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &QDialog::accept);
    setFixedWidth(400);
}

}  // namespace kaliro::frame
