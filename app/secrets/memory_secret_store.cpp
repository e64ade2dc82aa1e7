/*
 * Answers each call from a hash in memory with a future that is already finished, so a read sees
 * the writes and removals made before it.
 */
#include "app/secrets/memory_secret_store.h"

#include "app/base/futures.h"

namespace kaliro {

QFuture<std::optional<QString>> MemorySecretStore::read(const QString& key)
{
    const auto found = m_texts.constFind(key);
    // A kept empty text comes back as a text; an absent key gives `nullopt`.
    return QtFuture::makeReadyFuture(found == m_texts.cend() ? std::nullopt : std::optional<QString>(*found));
}

QFuture<void> MemorySecretStore::write(const QString& key, const QString& text)
{
    m_texts.insert(key, text);
    return doneFuture();
}

QFuture<void> MemorySecretStore::remove(const QString& key)
{
    m_texts.remove(key);
    return doneFuture();
}

}  // namespace kaliro
