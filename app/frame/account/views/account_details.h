#pragma once

#include <QWidget>

class QPushButton;

namespace kaliro::frame {

class AuthRepository;
class ElidedLine;

// The signed-in account: its address, "Logout" and "Delete Account" (after asking).
// A failed sign-out or deletion is shown in a message bar; the user stays signed in
// after a failed deletion.
class AccountDetails final : public QWidget {
    Q_OBJECT
public:
    explicit AccountDetails(AuthRepository& repository, QWidget* parent = nullptr);

    void setEmail(const QString& email);
    ElidedLine* email() const { return m_email; }
    QPushButton* logoutButton() const { return m_logout; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    void confirmDeletion();

    AuthRepository& m_repository;
    ElidedLine* m_email;
    QPushButton* m_logout;
    QPushButton* m_delete;
};

}  // namespace kaliro::frame
