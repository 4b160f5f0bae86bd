#pragma once
// Bots that ask before they act: a message asking a bot to approve, publish or deploy something files an
// approval request instead of doing it, and the person's decision wakes the bot again, which answers in
// the thread where it was asked.
#include <optional>
#include <string>

#include "server/app/services.hpp"
#include "server/stores/approval_requests.hpp"

namespace brindlow::server {

// Credential-like requests (keys, tokens, passwords…) are never approved through the team's inbox: they
// belong in the bot's own workspace settings. Matched on scope and action together, ignoring case.
bool is_sensitive_request(const std::string& scope, const std::string& action);
// The request as the team sees it; spectators never see what the bot would act on.
json approval_json(const Approval& a, const ApprovalOrigin& origin, bool spectator);
// Tells the team a request waits (without its payload: spectators hear team events too).
void announce_approval(Services& s, const Approval& a, const ApprovalOrigin& origin = {});
// The request a message makes of a bot, when it asks for something that needs a person's OK first:
// {scope, action, messageId}. The engine files it when the bot's reply is posted.
std::optional<json> approval_request(const Message& m);
// The bot's answer while the request waits.
inline constexpr const char* kApprovalWaitingText = "I need a person's OK first — it's waiting in Approvals.";
// Files the request a bot's reply promised (see approval_request).
void file_requested_approval(Services& s, const Agent& agent, const std::string& conversation_id,
                             const json& request);
// After a decision: the bot's own run that answers in the original thread, when the request came from
// a conversation and the bot is still answered by the engine.
void wake_after_decision(Services& s, const Approval& a, const ApprovalOrigin& origin,
                         const std::optional<std::string>& note, const std::string& decider_member_id);

}  // namespace brindlow::server
