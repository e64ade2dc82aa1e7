#pragma once

#include "app/base/replay_stream.h"
#include "app/frame/account/auth_state.h"
#include "app/frame/account/views/account_view_context.h"

#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kaliro::frame {

class LocalizedTexts;
class LoginChoices;

// The sign-in choices: e-mail, and unless the process is elevated Google and Microsoft
// in the system browser, with the consent line; a spinner while a browser sign-in starts.
// When a user signs in it says so and leads to the account's route.
class LoginPage final : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(const AccountViewContext& context, QWidget* parent = nullptr);

    QPushButton* emailButton() const { return m_email; }
    // Null in an elevated process.
    QPushButton* googleButton() const { return m_google; }
    QPushButton* microsoftButton() const { return m_microsoft; }
    QLabel* consent() const { return m_consent; }
    // The spinner stands in for the choices.
    bool showsBusy() const;
    // "Login Success" stands in for the choices.
    bool showsSuccess() const;

private:
    QWidget* choices();
    QPushButton* choiceButton(const char* objectName, QWidget* parent);
    // A sign-in through the browser: its image of assets/icons, its text, what it starts.
    QPushButton* browserChoice(const char* objectName, const QString& image, const std::pair<QString, QString>& text,
                               void (LoginChoices::*signIn)(), LocalizedTexts* texts, QWidget* parent);
    void showAuth(const AuthState& state);
    void showPage();

    AccountViewContext m_context;
    LoginChoices* m_browser;
    QStackedWidget* m_stack;
    QWidget* m_spinnerPage = nullptr;
    QWidget* m_choicesPage = nullptr;
    QWidget* m_successPage = nullptr;
    QPushButton* m_email = nullptr;
    QPushButton* m_google = nullptr;
    QPushButton* m_microsoft = nullptr;
    QLabel* m_consent = nullptr;
    std::optional<AuthState> m_auth;
    StreamSubscription m_authStates;
};

}  // namespace kaliro::frame
