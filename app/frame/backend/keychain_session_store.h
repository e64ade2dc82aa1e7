#pragma once

#include "app/frame/backend/session_store.h"

#include <QString>

namespace kaliro::frame {

// The session in the desktop's secret service through QtKeychain, as one entry under
// the application's secure-storage service. Without a secret service every job fails;
// there is no plain-text fallback.
class KeychainSessionStore final : public SessionStore {
public:
    static constexpr char kKey[] = "backend-session";

    explicit KeychainSessionStore(QString service) : m_service(std::move(service)) {}

    QFuture<std::optional<BackendSession>> load() override;
    QFuture<void> save(const BackendSession& session) override;
    QFuture<void> clear() override;

private:
    QString m_service;
};

}  // namespace kaliro::frame
