/*
 * Records agent runs and the replies they may have waiting. A run starts as 'running' and leaves
 * that status through finish or close_orphans. In between, set_pending_reply can store a reply
 * with a due time, overdue_replies lists the runs whose time has passed, and take_pending_reply
 * claims one. Read the reply with pending_reply before claiming it, because the claim erases its
 * text.
 */
#include "server/stores/agent_runs.hpp"

#include <nlohmann/json.hpp>

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// The columns every read of a run selects, in the order `run_from_row` reads them.
const std::string kRunColumns =
    "id, workspace_id, agent_id, conversation_id, trigger, status, errors_json, started_at, finished_at";

// Reads by position, so it must follow kRunColumns; pending_reply appends its own columns after
// these nine.
AgentRun run_from_row(const Row& r) {
  return AgentRun{r.text(0), r.text(1), r.text(2),    r.opt_text(3),   r.text(4),
                  r.text(5), r.text(6), r.integer(7), r.opt_integer(8)};
}

}  // namespace

AgentRun AgentRunStore::start(const std::string& workspace_id, const std::string& agent_id,
                              const std::optional<std::string>& conversation_id, const std::string& trigger) {
  // The insert does not write errors_json, so the "[]" here has to agree with the column's
  // default.
  AgentRun r{random_id("run_"), workspace_id, agent_id, conversation_id, trigger,
             "running",         "[]",         now_ms(), std::nullopt};
  db_.exec(
      "INSERT INTO agent_runs (id, workspace_id, agent_id, conversation_id, trigger, status, started_at) "
      "VALUES (?, ?, ?, ?, ?, 'running', ?)",
      {r.id, workspace_id, agent_id, db_opt(conversation_id), trigger, r.started_at});
  return r;
}

void AgentRunStore::finish(const std::string& run_id, const std::string& status,
                           const std::vector<std::string>& errors) {
  // The errors are stored as a JSON array of strings, and an empty vector gives "[]".
  db_.exec("UPDATE agent_runs SET status = ?, errors_json = ?, finished_at = ? WHERE id = ?",
           {status, nlohmann::json(errors).dump(), now_ms(), run_id});
}

std::vector<AgentRun> AgentRunStore::running(const std::string& workspace_id) {
  std::vector<AgentRun> out;
  db_.query("SELECT " + kRunColumns +
                " FROM agent_runs WHERE workspace_id = ? AND status = 'running' "
                "ORDER BY started_at, id",
            {workspace_id}, [&](const Row& r) { out.push_back(run_from_row(r)); });
  return out;
}

// The bound is inclusive, and a running run counts however old it is. With since_ms 5000, a
// finished run started at 4000 is left out, while one still running from 4000 is included.
std::vector<std::string> AgentRunStore::recently_active_workspaces(std::int64_t since_ms) {
  std::vector<std::string> out;
  db_.query(
      "SELECT DISTINCT workspace_id FROM agent_runs WHERE started_at >= ? OR status = 'running' "
      "ORDER BY workspace_id",
      {since_ms}, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

// Runs with a reply waiting are spared, since they are still expected to finish. Returns the
// number of runs closed.
int AgentRunStore::close_orphans(const std::string& error) {
  return db_.exec(
      "UPDATE agent_runs SET status = 'failed', errors_json = ?, finished_at = ? "
      "WHERE status = 'running' AND reply_due_at IS NULL",
      {nlohmann::json::array({error}).dump(), now_ms()});
}

void AgentRunStore::set_pending_reply(const std::string& run_id, std::int64_t due_at,
                                      const std::string& reply_json) {
  db_.exec("UPDATE agent_runs SET reply_due_at = ?, reply_json = ? WHERE id = ?",
           {due_at, reply_json, run_id});
}

std::optional<PendingReply> AgentRunStore::pending_reply(const std::string& run_id) {
  std::optional<PendingReply> out;
  db_.query("SELECT " + kRunColumns +
                ", reply_due_at, reply_json "
                "FROM agent_runs WHERE id = ? AND status = 'running' AND reply_due_at IS NOT NULL",
            {run_id}, [&](const Row& r) {
              // Indexes 9 and 10 are the two columns added after kRunColumns.
              out = PendingReply{run_from_row(r), r.integer(9), r.text(10)};
            });
  return out;
}

std::vector<std::string> AgentRunStore::overdue_replies(std::int64_t due_before) {
  std::vector<std::string> out;
  // Runs without a waiting reply have a NULL due time, which never compares as less, so they need
  // no extra condition.
  db_.query(
      "SELECT id FROM agent_runs WHERE status = 'running' AND reply_due_at < ? ORDER BY reply_due_at, id",
      {due_before}, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

// The check and the clearing are one statement, so a second caller changes no row and gets false.
// The run stays 'running' and still needs finish; with its due time gone, close_orphans would now
// fail it.
bool AgentRunStore::take_pending_reply(const std::string& run_id) {
  return db_.exec(
             "UPDATE agent_runs SET reply_due_at = NULL, reply_json = NULL "
             "WHERE id = ? AND status = 'running' AND reply_due_at IS NOT NULL",
             {run_id}) == 1;
}

}  // namespace brindlow::server
