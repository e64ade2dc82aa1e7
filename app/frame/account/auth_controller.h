#pragma once

#include "app/base/replay_stream.h"
#include "app/frame/account/auth_state.h"

#include <QObject>

namespace kaliro::frame {

class AuthRepository;

// Holds the signed-in user for the views: starts with the repository's current user and
// turns every value of its user stream into UserChanged. UI thread.
class AuthController : public QObject {
    Q_OBJECT
public:
    explicit AuthController(AuthRepository& repository, QObject* parent = nullptr);

    void add(const UserChanged& event);
    const AuthState& state() const { return m_state; }
    // Replay-latest: a new listener first receives the current state; a state equal to
    // the one before is not published.
    const ReplayStream<AuthState>& stateStream() const { return m_stateStream; }
    // Stops following the repository; later events change nothing.
    void close();

private:
    AuthState m_state;
    ReplayStream<AuthState> m_stateStream;
    StreamSubscription m_users;
    bool m_closed = false;
};

}  // namespace kaliro::frame
