/*
 * Runs one browser sign-in at a time: both choices go through run(), which sets the busy flag,
 * starts the call and clears the flag when its future finishes, whether it worked or not.
 */
#include "app/frame/account/login_choices.h"

#include "app/base/futures.h"
#include "app/base/notifier.h"
#include "app/frame/account/auth_repository.h"

namespace kaliro::frame {

LoginChoices::LoginChoices(AuthRepository& repository, QObject* parent) : QObject(parent), m_repository(repository) {}

void LoginChoices::signInWithGoogle()
{
    run([this] { return m_repository.signInWithGoogle(); });
}

void LoginChoices::signInWithMicrosoft()
{
    run([this] { return m_repository.signInWithMicrosoft(); });
}

void LoginChoices::run(const std::function<QFuture<void>()>& signIn)
{
    if (m_busy)
        return;
    // Set before signIn() is called, so a second request made meanwhile returns at the check
    // above.
    setBusy(true);
    whenFinished(signIn(), this, [this](Outcome<void> started) {
        if (!started.ok())
            showSnackbar(errorText(started.error));
        setBusy(false);
    });
}

void LoginChoices::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

}  // namespace kaliro::frame
