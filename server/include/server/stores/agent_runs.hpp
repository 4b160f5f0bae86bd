#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

// One turn of an agent: started when the server wakes it, finished when it answered or failed.
struct AgentRun {
  std::string id;
  std::string workspace_id;
  std::string agent_id;
  std::optional<std::string> conversation_id;
  std::string trigger;  // "mention", "dm", "approval_response", "scheduled"…
  std::string status;   // "running", "ok" or "failed"
  std::string errors_json = "[]";
  std::int64_t started_at = 0;
  std::optional<std::int64_t> finished_at;
};

// A reply the built-in bot owes, kept with its run: the node that took the message posts it when it is
// due, and any node posts it (or gives up on it) when that node is gone.
struct PendingReply {
  AgentRun run;
  std::int64_t due_at = 0;
  std::string reply_json;
};

class AgentRunStore {
 public:
  explicit AgentRunStore(Database& db) : db_(db) {}

  AgentRun start(const std::string& workspace_id, const std::string& agent_id,
                 const std::optional<std::string>& conversation_id, const std::string& trigger);
  void finish(const std::string& run_id, const std::string& status, const std::vector<std::string>& errors);
  std::vector<AgentRun> running(const std::string& workspace_id);
  // Workspaces with a run started since `since_ms` or still running: the ones whose clients need snapshots.
  std::vector<std::string> recently_active_workspaces(std::int64_t since_ms);
  // Runs left "running" with no reply to post (written before replies were kept with their runs) can
  // never finish: they are closed as failed at start. Runs with a pending reply are finished by whichever
  // node takes the reply.
  int close_orphans(const std::string& error);

  void set_pending_reply(const std::string& run_id, std::int64_t due_at, const std::string& reply_json);
  std::optional<PendingReply> pending_reply(const std::string& run_id);
  // Runs whose reply was due before `due_before` and is still not posted, oldest first.
  std::vector<std::string> overdue_replies(std::int64_t due_before);
  // Takes the reply for the caller: true for exactly one caller across all nodes (inside the caller's
  // transaction, so a rollback hands it back).
  bool take_pending_reply(const std::string& run_id);

 private:
  Database& db_;
};

}  // namespace brindlow::server
