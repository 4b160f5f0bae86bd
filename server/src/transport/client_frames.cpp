#include "server/transport/client_frames.hpp"

#include <nlohmann/json.hpp>

namespace brindlow::server {

ClientFrameOutcome apply_client_frame(std::string_view text, std::set<std::string>& subscriptions,
                                      const std::function<bool(const std::string&)>& may_view) {
  // Parsed without exceptions, and every member's type is checked before it is read: a frame from any
  // client, signed in or watching, must never be able to throw out of the connection's read loop.
  auto msg = nlohmann::json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return ClientFrameOutcome::ProtocolError;
  auto type = msg.find("type");
  if (type == msg.end() || !type->is_string()) return ClientFrameOutcome::ProtocolError;
  // Unknown types are let through so that a newer client does not lose its connection to an older server.
  if (type->get_ref<const std::string&>() != "subscribe") return ClientFrameOutcome::Ignored;
  auto id = msg.find("conversationId");
  if (id == msg.end() || !id->is_string()) return ClientFrameOutcome::ProtocolError;
  const auto& conversation_id = id->get_ref<const std::string&>();
  if (conversation_id.empty() || conversation_id.size() > kMaxConversationIdLength)
    return ClientFrameOutcome::ProtocolError;
  if (subscriptions.contains(conversation_id) || subscriptions.size() >= kMaxSubscriptions ||
      !may_view(conversation_id))
    return ClientFrameOutcome::Ignored;
  subscriptions.insert(conversation_id);
  return ClientFrameOutcome::Subscribed;
}

}  // namespace brindlow::server
