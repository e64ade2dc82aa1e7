/*
 * Runs each type's maker at its first lookup and answers later ones from the kept result, a null
 * one included; require() turns null into an exception.
 */
#include "app/frame/root/provider_registry.h"

#include <stdexcept>

namespace kaliro::frame {

void ProviderRegistry::put(const void* type, std::function<void*()> make)
{
    // Providing a type again replaces its maker and drops the kept result.
    m_entries.insert_or_assign(type, Entry{std::move(make), std::nullopt});
}

void* ProviderRegistry::lookup(const void* type) const
{
    const auto it = m_entries.find(type);
    if (it == m_entries.end())
        return nullptr;
    // A lazy maker runs on the first lookup only.
    if (!it->second.made)
        it->second.made = it->second.make();
    return *it->second.made;
}

void* ProviderRegistry::require(const void* type) const
{
    void* instance = lookup(type);
    if (!instance)
        throw std::logic_error("Nothing provides the type looked up");
    return instance;
}

}  // namespace kaliro::frame
