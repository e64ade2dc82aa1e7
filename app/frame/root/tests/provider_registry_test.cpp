/*
 * Provides one object of each kind, borrowed, owned and lazily made, and checks lookups by type,
 * the single run of a lazy maker and the two ways a type can be without an object.
 */
#include "app/frame/root/provider_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kaliro::frame::testing {
namespace {

struct Counter {
    int value = 0;
};
struct Named {
    const char* name;
};
struct Lazy {
    int id;
};
// Declared only, since a type's key and lookup do not need its definition.
struct Missing;

TEST(ProviderRegistry, LooksUpEachTypeAndMakesLazyOnesOnce)
{
    ProviderRegistry registry;
    Named outside{"outside"};
    registry.provide(&outside);
    registry.provideOwned(std::make_unique<Counter>());
    int makes = 0;
    Lazy lazy{7};
    registry.provideLazily<Lazy>([&]() -> Lazy& {
        ++makes;
        return lazy;
    });

    EXPECT_EQ(&registry.get<Named>(), &outside);
    EXPECT_EQ(registry.find<Counter>(), &registry.get<Counter>());
    // Lookups of other types leave the lazy maker alone; the two of Lazy below run it once.
    EXPECT_EQ(makes, 0);
    EXPECT_EQ(registry.find<Lazy>(), &lazy);
    EXPECT_EQ(&registry.get<Lazy>(), &lazy);
    EXPECT_EQ(makes, 1);
}

TEST(ProviderRegistry, AnAbsentOrUnprovidedTypeIsNullAndGetFails)
{
    ProviderRegistry registry;
    registry.provide<Counter>(nullptr);
    EXPECT_EQ(registry.find<Counter>(), nullptr);
    EXPECT_EQ(registry.find<Missing>(), nullptr);
    EXPECT_THROW(registry.get<Counter>(), std::logic_error);
    EXPECT_THROW(registry.get<Missing>(), std::logic_error);
}

}  // namespace
}  // namespace kaliro::frame::testing
