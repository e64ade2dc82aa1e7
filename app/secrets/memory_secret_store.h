#pragma once

#include "app/secrets/secret_store.h"

#include <QHash>

namespace kaliro {

// Keeps the secrets in memory for tests; a second user of the same store sees them as
// a program started again would.
class MemorySecretStore final : public SecretStore {
public:
    QFuture<std::optional<QString>> read(const QString& key) override;
    QFuture<void> write(const QString& key, const QString& text) override;
    QFuture<void> remove(const QString& key) override;

private:
    QHash<QString, QString> m_texts;
};

}  // namespace kaliro
