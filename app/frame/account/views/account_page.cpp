/*
 * Switches between the sign-in choices and the account details, driven by the auth state alone.
 * The controller's current state picks the first view, and each state from its stream then passes
 * through showState(). LoginPage follows the same stream on its own.
 */
#include "app/frame/account/views/account_page.h"

#include "app/frame/account/auth_controller.h"
#include "app/frame/account/views/account_details.h"
#include "app/frame/account/views/login_page.h"
#include "app/frame/settings/views/settings_page_app_bar.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace kaliro::frame {

AccountPage::AccountPage(const AccountViewContext& context, bool standalone, std::function<void()> back, QWidget* parent)
    : QWidget(parent),
      m_body(new QStackedWidget(this)),
      m_login(new LoginPage(context, m_body)),
      m_details(new AccountDetails(context.repository, m_body))
{
    setObjectName(QStringLiteral("accountPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (standalone)
        column->addWidget(settingsPageAppBar({QStringLiteral("Account"), QStringLiteral("账户")}, std::move(back), this));
    m_body->addWidget(m_login);
    m_body->addWidget(m_details);
    column->addWidget(m_body, 1);
    // The current state is shown first, so the page has the right view even before the stream
    // delivers anything.
    showState(context.controller.state());
    m_states = context.controller.stateStream().subscribe(this, [this](const AuthState& state) { showState(state); });
}

bool AccountPage::showsAccount() const
{
    return m_body->currentWidget() == m_details;
}

// The address is set before the switch, so the details never appear with the previous user's.
// Without a user the old address stays in the hidden details until the next sign-in.
void AccountPage::showState(const AuthState& state)
{
    if (state.user)
        m_details->setEmail(state.user->email);
    m_body->setCurrentWidget(state.user ? static_cast<QWidget*>(m_details) : m_login);
}

}  // namespace kaliro::frame
