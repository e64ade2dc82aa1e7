#pragma once

#include "app/secrets/secret_store.h"
#include "app/secrets/secure_storage_options.h"

namespace kaliro {

// The secrets in the desktop's secret service through QtKeychain, each key one entry
// under the options' service. Without a secret service every job fails; the options'
// plain-text fallback is never used, whatever they say.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(SecureStorageOptions options) : m_options(std::move(options)) {}

    QFuture<std::optional<QString>> read(const QString& key) override;
    QFuture<void> write(const QString& key, const QString& text) override;
    QFuture<void> remove(const QString& key) override;

private:
    SecureStorageOptions m_options;
};

}  // namespace kaliro
