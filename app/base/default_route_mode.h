#pragma once

namespace kaliro {

// The built-in routing modes, in the order whose positions the preferences store.
// Header-only so that the preference store can name it without linking routing.
enum class DefaultRouteMode { black, white, proxyAll };

}  // namespace kaliro
