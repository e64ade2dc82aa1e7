// Windows only: the guard's records as the filtering platform takes them.
#include "host/dns_guard/fwpm_records_windows.h"

#include <algorithm>
#include <type_traits>

namespace kaliro::dns_guard {

namespace {

GUID layerKey(FilteringLayer layer)
{
    // Any layer but the V4 one becomes V6, so a new enumerator needs its own case here.
    return layer == FilteringLayer::aleAuthConnectV4 ? FWPM_LAYER_ALE_AUTH_CONNECT_V4 : FWPM_LAYER_ALE_AUTH_CONNECT_V6;
}

GUID fieldKey(FilteringField field)
{
    // There is no default, so a compiler can warn about an unhandled field; at run time such a
    // field would be taken for the interface index.
    switch (field) {
    case FilteringField::ipRemotePort:
        return FWPM_CONDITION_IP_REMOTE_PORT;
    case FilteringField::aleAppId:
        return FWPM_CONDITION_ALE_APP_ID;
    case FilteringField::interfaceIndex:
        break;
    }
    return FWPM_CONDITION_INTERFACE_INDEX;
}

FWP_CONDITION_VALUE0 conditionValue(const FilteringValue& value)
{
    FWP_CONDITION_VALUE0 out{};
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The type tag and the union member must be set as a pair, since the platform reads
            // the member the tag names. The variant's type alone decides: port 53 held as
            // std::uint16_t becomes FWP_UINT16, while an interface index becomes FWP_UINT32.
            if constexpr (std::is_same_v<T, std::uint16_t>) {
                out.type = FWP_UINT16;
                out.uint16 = v;
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                out.type = FWP_UINT32;
                out.uint32 = v;
            } else {
                out.type = FWP_BYTE_BLOB_TYPE;
                // Only the pointer is copied, so the blob must not be freed before the filter has
                // been added.
                out.byteBlob = static_cast<FWP_BYTE_BLOB*>(v.blob);
            }
        },
        value);
    return out;
}

FWPM_FILTER_CONDITION0 condition(const FilteringCondition& condition)
{
    FWPM_FILTER_CONDITION0 out{};
    out.fieldKey = fieldKey(condition.field);
    out.matchType = condition.match == FilteringMatch::equal ? FWP_MATCH_EQUAL : FWP_MATCH_NOT_EQUAL;
    out.conditionValue = conditionValue(condition.value);
    return out;
}

}  // namespace

GUID toGuid(const FilteringGuid& key)
{
    GUID guid{key.data1, key.data2, key.data3, {}};
    // Data4 is a built-in array and cannot be initialised from a std::array, so its eight bytes
    // are copied separately.
    std::copy(key.data4.begin(), key.data4.end(), guid.Data4);
    return guid;
}

// Every field the records do not name stays zero: no description, no provider data, no
// service name, no security identity.
FwpmSession::FwpmSession(const SessionRecord& session) : m_name(session.name)
{
    // The platform's name field is a pointer to non-const characters, so it points into the member
    // copy rather than the caller's const record, which may also be gone sooner.
    m_record.displayData.name = m_name.data();
    m_record.flags = session.dynamic ? FWPM_SESSION_FLAG_DYNAMIC : 0;
    m_record.txnWaitTimeoutInMSec = session.transactionWaitMs;
}

FwpmProvider::FwpmProvider(const ProviderRecord& provider) : m_name(provider.name)
{
    m_record.providerKey = toGuid(provider.key);
    m_record.displayData.name = m_name.data();
}

FwpmSublayer::FwpmSublayer(const SublayerRecord& sublayer) : m_name(sublayer.name), m_providerKey(toGuid(sublayer.providerKey))
{
    m_record.subLayerKey = toGuid(sublayer.key);
    m_record.displayData.name = m_name.data();
    // The record takes the provider key by address; a converted GUID held in a local would dangle
    // once the constructor returns.
    m_record.providerKey = &m_providerKey;
    m_record.weight = sublayer.weight;
}

FwpmFilter::FwpmFilter(const FilterRecord& filter)
    : m_name(filter.name), m_description(filter.description), m_providerKey(toGuid(filter.providerKey))
{
    // The vector must be complete before its data pointer is stored below, as a later push_back
    // could reallocate it and leave the record pointing at freed memory.
    for (const FilteringCondition& c : filter.conditions)
        m_conditions.push_back(condition(c));
    m_record.displayData.name = m_name.data();
    m_record.displayData.description = m_description.data();
    m_record.providerKey = &m_providerKey;
    m_record.layerKey = layerKey(filter.layer);
    m_record.subLayerKey = toGuid(filter.subLayerKey);
    m_record.weight.type = FWP_EMPTY;
    // The guard's filter gives 3 here: port, app id and interface. Conditions on different fields
    // must all match for the filter to apply.
    m_record.numFilterConditions = static_cast<UINT32>(m_conditions.size());
    m_record.filterCondition = m_conditions.data();
    // Blocking is the one action the guard has.
    m_record.action.type = FWP_ACTION_BLOCK;
}

}  // namespace kaliro::dns_guard
