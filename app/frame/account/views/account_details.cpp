/*
 * Builds the signed-in account's card and wires its two buttons to the repository. Logout calls
 * logOut() straight away, while Delete Account goes through confirmDeletion() and reaches
 * deleteAccount() once the dialog is accepted. Both operations return a future that showFailure()
 * watches, so just a failure is reported here. The switch back to the sign-in choices is made by
 * AccountPage, which follows the auth state.
 */
#include "app/frame/account/views/account_details.h"

#include "app/base/futures.h"
#include "app/base/notifier.h"
#include "app/base/views/card.h"
#include "app/frame/account/auth_repository.h"
#include "app/frame/account/views/delete_account_dialog.h"
#include "app/frame/account/views/elided_line.h"
#include "app/frame/settings/views/localized_texts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

// The failure's text in a message bar. Continued on the application: the page may be
// gone by the time the back-end answers, the message is still due.
void showFailure(QFuture<void> operation)
{
    // The application as context object outlives this page, and the lambda captures nothing from
    // it, so an answer that arrives after the page is destroyed touches no dead object.
    whenFinished(std::move(operation), QCoreApplication::instance(), [](Outcome<void> done) {
        if (!done.ok())
            showSnackbar(errorText(done.error));
    });
}

}  // namespace

AccountDetails::AccountDetails(AuthRepository& repository, QWidget* parent)
    : QWidget(parent),
      m_repository(repository),
      m_email(new ElidedLine(this)),
      m_logout(new QPushButton(this)),
      m_delete(new QPushButton(this))
{
    setObjectName(QStringLiteral("accountDetails"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // One card for the account, as wide as a short form: on a wide page the address and
    // the buttons stay together instead of drifting to the edges.
    auto* card = new Card(this);
    card->setMaximumWidth(560);
    card->body()->setContentsMargins(16, 16, 16, 16);
    card->body()->setSpacing(0);
    outer->addWidget(card);
    outer->addStretch(1);
    QVBoxLayout* column = card->body();
    auto* texts = new LocalizedTexts(this);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* label = new QLabel(card);
    label->setProperty("textStyle", QStringLiteral("subtitle"));
    texts->set(label, QStringLiteral("Email"), QStringLiteral("邮箱"));
    row->addWidget(label);
    row->addSpacing(10);
    m_email->setParent(card);
    m_email->setObjectName(QStringLiteral("accountEmail"));
    // Stretch 1 gives the address all the width the label leaves; ElidedLine cuts its text to that
    // width on each resize.
    row->addWidget(m_email, 1);
    column->addLayout(row);
    column->addSpacing(10);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    // This stretch and the equal one after the buttons share the spare width, which centres the
    // pair.
    actions->addStretch(1);
    m_logout->setParent(card);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    texts->set(m_logout, QStringLiteral("Logout"), QStringLiteral("登出"));
    actions->addWidget(m_logout);
    m_delete->setParent(card);
    m_delete->setObjectName(QStringLiteral("deleteAccountButton"));
    m_delete->setProperty("variant", QStringLiteral("error"));
    texts->set(m_delete, QStringLiteral("Delete Account"), QStringLiteral("删除账户"));
    actions->addWidget(m_delete);
    actions->addStretch(1);
    column->addLayout(actions);

    // Bound to `this` as context, so the connection ends with the page before m_repository could
    // be read from a destroyed object.
    connect(m_logout, &QPushButton::clicked, this, [this] { showFailure(m_repository.logOut()); });
    connect(m_delete, &QPushButton::clicked, this, &AccountDetails::confirmDeletion);
}

void AccountDetails::setEmail(const QString& email)
{
    m_email->setFullText(email);
}

// Returns as soon as the dialog is open; the answer comes later through accepted(). Cancel or
// Escape ends in rejected(), which nothing is connected to, so the account stays.
void AccountDetails::confirmDeletion()
{
    auto* dialog = new DeleteAccountDialog(this);
    // Each click makes a new dialog, and this attribute frees it after either answer; otherwise
    // they would pile up as children of the page.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    AuthRepository& repository = m_repository;
    connect(dialog, &QDialog::accepted, this, [&repository] { showFailure(repository.deleteAccount()); });
    dialog->open();
}

}  // namespace kaliro::frame
