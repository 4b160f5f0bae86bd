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

class AgentRunStore {
 public:
  explicit AgentRunStore(Database& db) : db_(db) {}

  AgentRun start(const std::string& workspace_id, const std::string& agent_id,
                 const std::optional<std::string>& conversation_id, const std::string& trigger);
  void finish(const std::string& run_id, const std::string& status, const std::vector<std::string>& errors);
  std::vector<AgentRun> running(const std::string& workspace_id);
  // Workspaces with a run started since `since_ms` or still running: the ones whose clients need snapshots.
  std::vector<std::string> recently_active_workspaces(std::int64_t since_ms);
  // Runs left "running" by a previous process can never finish: they are closed as failed at start.
  int close_orphans(const std::string& error);

 private:
  Database& db_;
};

}  // namespace brindlow::server
