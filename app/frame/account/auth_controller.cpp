/*
 * Turns the repository's user stream into a state stream without repeats: each value passes
 * through add(), which drops it after close() or when nothing changed.
 */
#include "app/frame/account/auth_controller.h"

#include "app/frame/account/auth_repository.h"

namespace kaliro::frame {

AuthController::AuthController(AuthRepository& repository, QObject* parent)
    : QObject(parent), m_state{repository.currentUser()}, m_stateStream(m_state)
{
    // The replayed first value equals the initial state, so add() drops it.
    m_users = repository.userStream().subscribe(this, [this](const std::optional<AppUser>& user) { add(UserChanged{user}); });
}

void AuthController::add(const UserChanged& event)
{
    if (m_closed)
        return;
    AuthState next{event.user};
    if (next == m_state)
        return;
    m_state = std::move(next);
    m_stateStream.publish(m_state);
}

void AuthController::close()
{
    m_closed = true;
    m_users.cancel();
}

}  // namespace kaliro::frame
