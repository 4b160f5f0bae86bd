/*
 * Stores approval requests and lists the ones still waiting for an answer. A request gets its id
 * and creation time here, and pending() reads it back through a shared column list and row reader.
 * Expiry is a filter at read time: a lapsed row is not changed, it just stops being listed.
 */
#include "server/stores/approvals.hpp"

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
constexpr const char* kApprovalColumns =
    "id, workspace_id, agent_id, scope, action, payload_json, status, created_at, expires_at";
Approval read_approval(const Row& r) {
  return Approval{r.text(0), r.text(1), r.text(2),    r.text(3),       r.text(4),
                  r.text(5), r.text(6), r.integer(7), r.opt_integer(8)};
}
}  // namespace

Approval ApprovalStore::create(const std::string& workspace_id, const std::string& agent_id,
                               const std::string& scope, const std::string& action,
                               const std::string& payload_json,
                               const std::optional<std::int64_t>& expires_at) {
  Approval a{random_id("ap_"), workspace_id, agent_id, scope,     action,
             payload_json,     "pending",    now_ms(), expires_at};
  // status is left out of the insert, so the row takes the column's default, while the returned
  // struct says "pending". pending() matches on the stored value.
  db_.exec(
      "INSERT INTO approvals (id, workspace_id, agent_id, scope, action, payload_json, created_at, "
      "expires_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {a.id, workspace_id, agent_id, scope, action, payload_json, a.created_at, db_opt(expires_at)});
  return a;
}

std::vector<Approval> ApprovalStore::pending(const std::string& workspace_id) {
  std::vector<Approval> out;
  // A null expires_at never lapses. Otherwise the row drops out in the very millisecond it names,
  // because the comparison is strict.
  db_.query(std::string("SELECT ") + kApprovalColumns +
                " FROM approvals WHERE workspace_id = ? AND status = 'pending' AND (expires_at IS NULL OR "
                "expires_at > ?)"
                " ORDER BY created_at, id",
            {workspace_id, now_ms()}, [&](const Row& r) { out.push_back(read_approval(r)); });
  return out;
}

}  // namespace brindlow::server
