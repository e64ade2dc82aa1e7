#pragma once

// The two channels between the deep-link plugin and the application, after the system's
// channel prefix. Header-only: the application names them without linking the plugin.
namespace kaliro::deep_link {

// Application to plugin, no arguments, answered [null]: the application now takes links.
inline constexpr const char* kListenMethod = "deep_link.DeepLinkHostApi.listen";
// Plugin to application, request [link as UTF-8 text], answered [null]; one link at a
// time, in the order they came, the first start's own link first.
inline constexpr const char* kLinkMethod = "deep_link.DeepLinkAppApi.onLink";

}  // namespace kaliro::deep_link
