#pragma once

#include <QWidget>

#include <functional>

namespace kaliro {
struct LayoutModel;
class PageNavigator;
}

namespace kaliro::frame {

class AuthRepository;
class BusyButton;
class EmailLogin;
class OutlinedField;
class SendCodeControl;

// Signing in with a code e-mailed to the address: the address, the code with its Send
// control, and Login. Standalone it is a page (app bar, the column stretched to it);
// in a dialog it has a title bar and shrinks to its content. `close` closes the page or
// the dialog: the title bar's back control and a successful sign-in run it.
class EmailLoginForm final : public QWidget {
    Q_OBJECT
public:
    EmailLoginForm(AuthRepository& repository, bool standalone, std::function<void()> close, QWidget* parent = nullptr);

    OutlinedField* emailField() const { return m_email; }
    OutlinedField* codeField() const { return m_code; }
    SendCodeControl* sendControl() const { return m_send; }
    BusyButton* loginButton() const { return m_login; }
    const EmailLogin& login() const { return *m_model; }

private:
    void showState();

    EmailLogin* m_model;
    OutlinedField* m_email;
    OutlinedField* m_code;
    SendCodeControl* m_send;
    BusyButton* m_login;
};

// Opens the form: as a page on the root navigator while the window is narrow (or no
// window is given), else in a dialog over `window` that a click outside leaves open.
void openEmailLogin(AuthRepository& repository, const LayoutModel& layout, PageNavigator* navigator, QWidget* window);

}  // namespace kaliro::frame
