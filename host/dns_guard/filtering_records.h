#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kaliro::dns_guard {

// A GUID as the filtering platform lays it out.
struct FilteringGuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend bool operator==(const FilteringGuid&, const FilteringGuid&) = default;
};

// The platform's own record of an application id (FwpmGetAppIdFromFileName0's blob);
// only the engine that made it reads or frees it.
struct FilteringAppId {
    void* blob = nullptr;

    friend bool operator==(const FilteringAppId&, const FilteringAppId&) = default;
};

enum class FilteringLayer { aleAuthConnectV4, aleAuthConnectV6 };
enum class FilteringField { ipRemotePort, aleAppId, interfaceIndex };
enum class FilteringMatch { equal, notEqual };
enum class FilteringAction { block };

// A condition's value: FWP_UINT16, FWP_UINT32 or FWP_BYTE_BLOB_TYPE.
using FilteringValue = std::variant<std::uint16_t, std::uint32_t, FilteringAppId>;

struct FilteringCondition {
    FilteringField field;
    FilteringMatch match;
    FilteringValue value;

    friend bool operator==(const FilteringCondition&, const FilteringCondition&) = default;
};

// FWPM_SESSION0: a dynamic session (its objects end with it) that waits `transactionWaitMs`
// for the engine's transaction lock.
struct SessionRecord {
    std::wstring name;
    bool dynamic = false;
    std::uint32_t transactionWaitMs = 0;
};

// FWPM_PROVIDER0, not persistent.
struct ProviderRecord {
    FilteringGuid key;
    std::wstring name;
};

// FWPM_SUBLAYER0.
struct SublayerRecord {
    FilteringGuid key;
    std::wstring name;
    FilteringGuid providerKey;
    std::uint16_t weight = 0;
};

// FWPM_FILTER0; its weight is left to the engine (FWP_EMPTY).
struct FilterRecord {
    std::wstring name;
    std::wstring description;
    FilteringGuid providerKey;
    FilteringLayer layer;
    FilteringGuid subLayerKey;
    std::vector<FilteringCondition> conditions;
    FilteringAction action;
};

}  // namespace kaliro::dns_guard
