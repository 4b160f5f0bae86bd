#pragma once
// What an approval request carries beyond its listing: where the agent asked (its answer after the
// decision goes to that message's thread) and the decision itself.
#include <cstdint>
#include <optional>
#include <string>

#include "server/db/database.hpp"
#include "server/stores/approvals.hpp"

namespace brindlow::server {

struct ApprovalOrigin {
  std::optional<std::string> conversation_id;
  std::optional<std::string> message_id;
};

// Files a request the way ApprovalStore::create does, remembering where it was asked.
Approval file_approval_request(Database& db, const std::string& workspace_id, const std::string& agent_id,
                               const std::string& scope, const std::string& action,
                               const std::string& payload_json, std::int64_t expires_at,
                               const ApprovalOrigin& origin);
ApprovalOrigin approval_origin(Database& db, const std::string& approval_id);
std::optional<Approval> find_approval(Database& db, const std::string& workspace_id, const std::string& id);
// Records the decision only while the request is still pending and unexpired: true for exactly one
// caller, so two people deciding at once cannot both win.
bool record_approval_decision(Database& db, const std::string& id, const std::string& status,
                              const std::optional<std::string>& note, const std::string& member_id,
                              std::int64_t now);

}  // namespace brindlow::server
