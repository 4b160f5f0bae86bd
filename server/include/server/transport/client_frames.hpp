#pragma once
// What a realtime client may send, read without trusting any of it. Kept free of the network code so
// that it can be exercised on its own (unit tests and the fuzz target).
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace brindlow::server {

enum class ClientFrameOutcome {
  Subscribed,     // a conversation was added to the subscriptions
  Ignored,        // well formed but nothing to do: an unknown type, a refused or repeated subscription
  ProtocolError,  // not a JSON object with a string `type`, or a known type with the wrong members
};

constexpr std::size_t kMaxSubscriptions = 5000;
constexpr std::size_t kMaxConversationIdLength = 64;

// Applies one text frame to `subscriptions`. `may_view` decides whether the viewer may see a conversation.
// Never throws for any input; only `may_view` itself may throw.
ClientFrameOutcome apply_client_frame(std::string_view text, std::set<std::string>& subscriptions,
                                      const std::function<bool(const std::string&)>& may_view);

}  // namespace brindlow::server
