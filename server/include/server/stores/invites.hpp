#pragma once
// Workspace invitations: by e-mail or as a shared link; only token digests are kept.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct Invite {
  std::string id;
  std::string workspace_id;
  std::string kind;  // "email" or "link"
  std::optional<std::string> email;
  std::string role;
  std::string created_by;
  std::int64_t created_at = 0;
  std::int64_t expires_at = 0;
  std::optional<std::int64_t> accepted_at;
  std::optional<std::int64_t> revoked_at;
  std::optional<std::int64_t> last_sent_at;
};

class InviteStore {
 public:
  explicit InviteStore(Database& db) : db_(db) {}
  // Returns the invitation and its token (only the hash is kept).
  std::pair<Invite, std::string> create(const std::string& workspace_id, const std::string& kind,
                                        const std::optional<std::string>& email,
                                        const std::string& created_by, std::int64_t ttl_ms);
  std::optional<Invite> find_by_token(const std::string& token);
  std::optional<Invite> find(const std::string& id);
  // The e-mail invitation to `email` still waiting to be accepted in the workspace, if any.
  std::optional<Invite> pending_for(const std::string& workspace_id, const std::string& email);
  std::vector<Invite> list(const std::string& workspace_id, const std::string& kind);
  // A fresh token replaces the old one (the old link stops working) and the expiry restarts.
  std::string renew_token(const std::string& id, std::int64_t ttl_ms);
  void mark_sent(const std::string& id);
  void mark_accepted(const std::string& id);
  bool revoke(const std::string& id, const std::string& workspace_id);

 private:
  Database& db_;
};

}  // namespace brindlow::server
