#pragma once

#include <QFuture>
#include <QObject>

#include <functional>

namespace kaliro::frame {

class AuthRepository;

// The browser sign-ins of the login page: busy while the browser is being asked to
// open the provider's sign-in; a failure's text in a message bar. UI thread.
class LoginChoices final : public QObject {
    Q_OBJECT
public:
    explicit LoginChoices(AuthRepository& repository, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    // Nothing happens while busy.
    void signInWithGoogle();
    void signInWithMicrosoft();

signals:
    void busyChanged(bool busy);

private:
    void run(const std::function<QFuture<void>()>& signIn);
    void setBusy(bool busy);

    AuthRepository& m_repository;
    bool m_busy = false;
};

}  // namespace kaliro::frame
