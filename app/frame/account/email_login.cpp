#include "app/frame/account/email_login.h"

#include "app/base/futures.h"
#include "app/base/notifier.h"
#include "app/frame/account/auth_repository.h"
#include "app/frame/account/sign_in_patterns.h"

namespace kaliro::frame {

EmailLogin::EmailLogin(AuthRepository& repository, QObject* parent) : QObject(parent), m_repository(repository) {}

void EmailLogin::update(EmailLoginState next)
{
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

void EmailLogin::send(const QString& email)
{
    if (!isValidEmail(email) || m_state.sending || m_state.codeSent)
        return;
    // Made whole rather than copied with its error reset: GCC 12 takes the reset optional
    // of a copy that is then moved for uninitialised (a false -Wmaybe-uninitialized).
    update(EmailLoginState{.codeSent = m_state.codeSent, .sending = true, .loggingIn = m_state.loggingIn, .errorText = std::nullopt});
    whenFinished(m_repository.sendEmailCode(email), this, [this](Outcome<void> sent) {
        EmailLoginState done = m_state;
        if (!sent.ok())
            done.errorText = errorText(sent.error);
        // Also after a failure: a new code can be asked for once the countdown ends.
        done.codeSent = true;
        done.sending = false;
        update(std::move(done));
    });
}

void EmailLogin::countdownFinished()
{
    EmailLoginState next = m_state;
    next.codeSent = false;
    update(std::move(next));
}

void EmailLogin::login(const QString& email, const QString& code)
{
    if (!isValidEmail(email) || !isValidCode(code) || m_state.loggingIn)
        return;
    EmailLoginState next = m_state;
    next.loggingIn = true;
    update(std::move(next));
    whenFinished(m_repository.verifyEmailCode(email, code), this, [this](Outcome<void> verified) {
        EmailLoginState done = m_state;
        done.loggingIn = false;
        update(std::move(done));
        if (verified.ok())
            emit loggedIn();
        else
            showSnackbar(errorText(verified.error), 4s);
    });
}

}  // namespace kaliro::frame
