#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kaliro::frame {

class AuthRepository;

// What the e-mail sign-in form shows besides its two fields.
struct EmailLoginState {
    // A send was tried: the countdown runs instead of Send until it ends.
    bool codeSent = false;
    bool sending = false;
    bool loggingIn = false;
    // Why the last send failed, shown under the code field.
    std::optional<QString> errorText;
    bool operator==(const EmailLoginState&) const = default;
};

// The rules of the e-mail sign-in form: send a code to a valid address, sign in with a
// valid address and code. A failed sign-in is shown in a 4-second message bar. UI thread.
class EmailLogin final : public QObject {
    Q_OBJECT
public:
    explicit EmailLogin(AuthRepository& repository, QObject* parent = nullptr);

    const EmailLoginState& state() const { return m_state; }

    // Nothing happens for an invalid address, nor while a send runs or the countdown
    // does. Otherwise the code is sent; success or not, the countdown starts after it.
    void send(const QString& email);
    // The countdown has ended: Send is offered again.
    void countdownFinished();
    // Nothing happens for an invalid address or code, nor while a sign-in runs.
    // Otherwise signs in; `loggedIn` on success.
    void login(const QString& email, const QString& code);

signals:
    void stateChanged();
    void loggedIn();

private:
    void update(EmailLoginState next);

    AuthRepository& m_repository;
    EmailLoginState m_state;
};

}  // namespace kaliro::frame
