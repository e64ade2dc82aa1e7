#pragma once

#include "app/base/replay_stream.h"
#include "app/frame/account/views/account_view_context.h"

#include <QWidget>

#include <functional>

class QStackedWidget;

namespace kaliro::frame {

class AccountDetails;
class LoginPage;
struct AuthState;

// The settings' account page: the sign-in choices while nobody is signed in, the
// account afterwards. Standalone (its own route) it has the app bar "Account" whose
// back control runs `back`.
class AccountPage final : public QWidget {
    Q_OBJECT
public:
    AccountPage(const AccountViewContext& context, bool standalone, std::function<void()> back, QWidget* parent = nullptr);

    LoginPage* loginPage() const { return m_login; }
    AccountDetails* details() const { return m_details; }
    // What is shown now: the sign-in choices or the account.
    bool showsAccount() const;

private:
    void showState(const AuthState& state);

    QStackedWidget* m_body;
    LoginPage* m_login;
    AccountDetails* m_details;
    StreamSubscription m_states;
};

}  // namespace kaliro::frame
