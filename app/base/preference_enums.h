#pragma once

#include "app/base/localization.h"
#include "app/base/default_route_mode.h"

namespace kaliro {

// Enumerations kept in the preferences. Each is stored as an integer: the value's
// position for the application's own enumerations, the value's number for the two
// that mirror core enumerations (Tun46Setting, BalanceStrategy); in both cases the
// numbers below are what is stored, so they must never be reordered.

enum class InboundMode { tun = 0, systemProxy = 1, wfp = 2 };
// `automatic` is the value the system calls "auto" (a C++ keyword).
enum class ProxySelectorMode { automatic = 0, manual = 1 };
enum class ProxySelectorManualNodeSelectionMode { single = 0, multiple = 1 };
enum class PingMode { Real = 0, Rtt = 1 };
enum class SniffPreference { disable = 0, always = 1, whenNoDomain = 2 };
enum class ThemeMode { system = 0, light = 1, dark = 2 };
// Same numbers as the core's TUN enumeration.
enum class Tun46Setting { FOUR_ONLY = 0, BOTH = 1, DYNAMIC = 2 };
// Same numbers as the core's selector balance enumeration.
enum class BalanceStrategy { RANDOM = 0, MEMORY = 1 };
// Node list columns.
enum class Col { select, countryIcon, remark, remarkProtocol, address, protocol, sni, usable, speed, ping, active };

// How many stored integers each enumeration accepts (0 to count - 1); any other
// stored integer reads as the key's default.
template <typename E>
struct PreferenceEnum;
template <> struct PreferenceEnum<InboundMode> { static constexpr int count = 3; };
template <> struct PreferenceEnum<ProxySelectorMode> { static constexpr int count = 2; };
template <> struct PreferenceEnum<ProxySelectorManualNodeSelectionMode> { static constexpr int count = 2; };
template <> struct PreferenceEnum<PingMode> { static constexpr int count = 2; };
template <> struct PreferenceEnum<SniffPreference> { static constexpr int count = 3; };
template <> struct PreferenceEnum<ThemeMode> { static constexpr int count = 3; };
template <> struct PreferenceEnum<Tun46Setting> { static constexpr int count = 3; };
template <> struct PreferenceEnum<BalanceStrategy> { static constexpr int count = 2; };
template <> struct PreferenceEnum<Col> { static constexpr int count = 11; };
template <> struct PreferenceEnum<DefaultRouteMode> { static constexpr int count = 3; };

}  // namespace kaliro
