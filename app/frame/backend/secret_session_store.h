#pragma once

#include "app/frame/backend/session_store.h"
#include "app/secrets/secret_store.h"

#include <memory>

namespace kaliro::frame {

// The session as one entry of the secure storage. Its failures name the sign-in and
// carry the storage's reason ("The secure storage cannot keep the sign-in: …").
class SecretSessionStore final : public SessionStore {
public:
    static constexpr char kKey[] = "backend-session";

    explicit SecretSessionStore(std::shared_ptr<SecretStore> secrets) : m_secrets(std::move(secrets)) {}

    QFuture<std::optional<BackendSession>> load() override;
    QFuture<void> save(const BackendSession& session) override;
    QFuture<void> clear() override;

private:
    std::shared_ptr<SecretStore> m_secrets;
};

}  // namespace kaliro::frame
