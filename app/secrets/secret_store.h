#pragma once

#include "app/base/error.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace kaliro {

// A failure of the secure storage: the finished text names the operation and the key,
// `reason()` is the platform's own account (for callers that word their own message).
class SecretStoreError : public Error {
public:
    SecretStoreError(const QString& text, QString reason) : Error(text), m_reason(std::move(reason)) {}
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// Where secrets (a session, SSH credentials) are kept: texts under keys. The program
// uses the platform's key store, tests the memory. Every call is asynchronous and
// fails with SecretStoreError; a failed write keeps nothing. UI thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The text kept under `key`, none when nothing is.
    virtual QFuture<std::optional<QString>> read(const QString& key) = 0;
    // Keeps `text` under `key`, replacing what was there.
    virtual QFuture<void> write(const QString& key, const QString& text) = 0;
    // Forgets `key`; forgetting a key that holds nothing succeeds.
    virtual QFuture<void> remove(const QString& key) = 0;
};

}  // namespace kaliro
