/*
 * Files approval requests for agent actions, looks them up and records the decision on them. A
 * request starts as pending and can be decided only while it is pending and unexpired, a rule that
 * the deciding update enforces itself.
 */
#include "server/stores/approval_requests.hpp"

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

Approval file_approval_request(Database& db, const std::string& workspace_id, const std::string& agent_id,
                               const std::string& scope, const std::string& action,
                               const std::string& payload_json, std::int64_t expires_at,
                               const ApprovalOrigin& origin) {
  // The insert leaves out status, so the "pending" here relies on the column's default. The origin
  // is stored in the row but is not part of Approval; approval_origin reads it.
  Approval a{random_id("ap_"), workspace_id, agent_id, scope,     action,
             payload_json,     "pending",    now_ms(), expires_at};
  db.exec(
      "INSERT INTO approvals (id, workspace_id, agent_id, scope, action, payload_json, created_at, "
      "expires_at, conversation_id, message_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {a.id, workspace_id, agent_id, scope, action, payload_json, a.created_at, expires_at,
       db_opt(origin.conversation_id), db_opt(origin.message_id)});
  return a;
}

// An unknown id gives an origin with both members empty, the same as a request filed without one.
ApprovalOrigin approval_origin(Database& db, const std::string& approval_id) {
  ApprovalOrigin origin;
  db.query("SELECT conversation_id, message_id FROM approvals WHERE id = ?", {approval_id},
           [&](const Row& r) {
             origin = {r.opt_text(0), r.opt_text(1)};
           });
  return origin;
}

// An id from another workspace is reported as not found. Expired requests are still returned, so
// callers must look at expires_at.
std::optional<Approval> find_approval(Database& db, const std::string& workspace_id, const std::string& id) {
  std::optional<Approval> out;
  db.query(
      "SELECT id, workspace_id, agent_id, scope, action, payload_json, status, created_at, expires_at "
      "FROM approvals WHERE id = ? AND workspace_id = ?",
      {id, workspace_id}, [&](const Row& r) {
        out = Approval{r.text(0), r.text(1), r.text(2),    r.text(3),       r.text(4),
                       r.text(5), r.text(6), r.integer(7), r.opt_integer(8)};
      });
  return out;
}

// True means this call made the decision; false means the id is unknown, already decided or
// expired. Keeping the conditions inside the update stops a second decision from overwriting the
// first. A request without expires_at stays open, and one expiring exactly at `now` is already too
// late.
bool record_approval_decision(Database& db, const std::string& id, const std::string& status,
                              const std::optional<std::string>& note, const std::string& member_id,
                              std::int64_t now) {
  return db.exec(
             "UPDATE approvals SET status = ?, note = ?, decided_by = ?, decided_at = ? "
             "WHERE id = ? AND status = 'pending' AND (expires_at IS NULL OR expires_at > ?)",
             {status, db_opt(note), member_id, now, id, now}) == 1;
}

}  // namespace brindlow::server
