#pragma once
// Approval requests and their decisions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct Approval {
  std::string id;  // "ap_" and 16 lower-case letters or digits
  std::string workspace_id;
  std::string agent_id;
  std::string scope;
  std::string action;
  std::string payload_json = "{}";
  std::string status;  // "pending", "approved" or "denied"
  std::int64_t created_at = 0;
  std::optional<std::int64_t> expires_at;
};

// What agents ask people to allow before they act.
class ApprovalStore {
 public:
  explicit ApprovalStore(Database& db) : db_(db) {}
  Approval create(const std::string& workspace_id, const std::string& agent_id, const std::string& scope,
                  const std::string& action, const std::string& payload_json,
                  const std::optional<std::int64_t>& expires_at);
  // Undecided and not expired, oldest first.
  std::vector<Approval> pending(const std::string& workspace_id);

 private:
  Database& db_;
};

}  // namespace brindlow::server
