#pragma once

#include "app/frame/account/auth_backend.h"

#include <QFuture>

#include <optional>

namespace kaliro::frame {

// Where the signed-in session is kept between runs: the secure storage in the
// program, memory in tests. Never the preferences file. UI thread.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    // The kept session, none when nothing is kept; fails when the storage cannot be read.
    virtual QFuture<std::optional<BackendSession>> load() = 0;
    // Fails when the storage cannot keep it (no secret service on this desktop).
    virtual QFuture<void> save(const BackendSession& session) = 0;
    virtual QFuture<void> clear() = 0;
};

}  // namespace kaliro::frame
