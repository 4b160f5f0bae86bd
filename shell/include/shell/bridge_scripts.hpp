#pragma once
#include <string_view>

namespace shell {

// The script world the bridge's message handler lives in. Page scripts cannot reach it; only the bridge's
// own isolated script can post to the handler.
inline constexpr std::string_view kBridgeWorld = "kestrune-bridge";
inline constexpr std::string_view kBridgeHandler = "kestrune";

// Injected into the page's own world: defines window.__KESTRUNE__ = { invoke, listen }.
std::string_view page_bridge_script();
// Injected into the bridge world: relays calls from the page window to the handler and answers and events
// back, accepting only messages the top window posted to itself on the internal origin.
std::string_view isolated_bridge_script();
// Run in the bridge world with the arguments `event` and `payload` (JSON text).
std::string_view emit_function_body();

}  // namespace shell
