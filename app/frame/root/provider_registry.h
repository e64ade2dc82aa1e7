#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kaliro::frame {

// One key per type, without run-time type information, so that a type can be provided
// and looked up where it is only declared.
template <typename T>
const void* providerKey()
{
    static const char key = 0;
    return &key;
}

// The app-wide objects the root provides to every view below it, looked up by type.
// An entry is either an instance the registry or someone else owns, or a maker run on
// the first lookup (its result then kept). UI thread.
class ProviderRegistry {
public:
    ProviderRegistry() = default;
    ProviderRegistry(const ProviderRegistry&) = delete;
    ProviderRegistry& operator=(const ProviderRegistry&) = delete;

    // Provides an object that outlives the registry; a null one is provided as absent.
    template <typename T>
    void provide(T* instance)
    {
        put(providerKey<T>(), [instance] { return static_cast<void*>(instance); });
    }
    // Provides an object the registry keeps until it goes.
    template <typename T>
    void provideOwned(std::unique_ptr<T> instance)
    {
        T* raw = instance.get();
        m_owned.push_back(std::shared_ptr<void>(std::move(instance)));
        provide<T>(raw);
    }
    // Provides an object made on its first lookup.
    template <typename T>
    void provideLazily(std::function<T&()> make)
    {
        put(providerKey<T>(), [make = std::move(make)] { return static_cast<void*>(&make()); });
    }

    // The provided object; null when none is provided for the type or it is absent.
    template <typename T>
    T* find() const
    {
        return static_cast<T*>(lookup(providerKey<T>()));
    }
    // The provided object; throws std::logic_error when there is none.
    template <typename T>
    T& get() const
    {
        return *static_cast<T*>(require(providerKey<T>()));
    }

private:
    void put(const void* type, std::function<void*()> make);
    void* lookup(const void* type) const;
    void* require(const void* type) const;

    struct Entry {
        std::function<void*()> make;
        mutable std::optional<void*> made;
    };
    std::unordered_map<const void*, Entry> m_entries;
    std::vector<std::shared_ptr<void>> m_owned;
};

}  // namespace kaliro::frame
