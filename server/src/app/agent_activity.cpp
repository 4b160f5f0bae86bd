/*
 * Announces agent runs to a workspace's clients, both as they happen and as a repeated list of
 * those still running. begin_agent_run records a run and publishes its start; the AgentRun it
 * returns must be handed to finish_agent_run, which takes the run id and conversation from it. A
 * timer publishes the snapshot from runs_snapshot_event every 30 seconds. start_agent_activity
 * sets that timer going and belongs at startup, once: each call would begin another endless timer
 * chain.
 */
#include "server/app/agent_activity.hpp"

#include <boost/asio/steady_timer.hpp>
#include <iostream>

#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr auto kSnapshotEvery = std::chrono::seconds(30);
// Clients forget runs after 210 s on their own; workspaces quiet for longer need no snapshot.
constexpr std::int64_t kSnapshotWindowMs = 5 * 60 * 1000;

EventScope workspace_wide(const std::string& workspace_id,
                          const std::optional<std::string>& conversation_id) {
  return EventScope{workspace_id, conversation_id.value_or(""), {}, false, true};
}

// Arms the timer for one round; the handler arms it again, so the chain runs until a wait ends
// with an error such as cancellation. The handler's copy of `timer` keeps it alive between rounds,
// while `s` is held by reference and must outlive the chain.
void schedule_snapshots(Services& s, std::shared_ptr<boost::asio::steady_timer> timer) {
  timer->expires_after(kSnapshotEvery);
  timer->async_wait([&s, timer](const boost::system::error_code& ec) {
    if (ec) return;
    // An exception ends this round only. Caught here, it cannot skip the re-arming below or escape
    // into the event loop.
    try {
      for (const auto& ws : s.agent_runs.recently_active_workspaces(now_ms() - kSnapshotWindowMs))
        s.hub.publish(EventScope{ws, "", {}, false, false}, runs_snapshot_event(s, ws));
    } catch (const std::exception& e) {
      std::cerr << "[server] run snapshot failed: " << e.what() << '\n';
    }
    schedule_snapshots(s, timer);
  });
}

}  // namespace

AgentRun begin_agent_run(Services& s, const Agent& agent, const std::optional<std::string>& conversation_id,
                         const std::string& trigger) {
  // Commit comes last, so a throw while building or publishing the event leaves the new run
  // uncommitted.
  auto tx = s.db.transaction();
  auto run = s.agent_runs.start(agent.workspace_id, agent.id, conversation_id, trigger);
  json event = {{"type", "agent.run.started"},         {"agentId", agent.id}, {"agentName", agent.name},
                {"agentHandle", agent.handle},         {"runId", run.id},     {"trigger", trigger},
                {"startedAt", iso8601(run.started_at)}};
  if (conversation_id) event["conversationId"] = *conversation_id;
  s.hub.publish(workspace_wide(agent.workspace_id, conversation_id), event);
  tx.commit();
  return run;
}

void finish_agent_run(Services& s, const Agent& agent, const AgentRun& run,
                      const std::vector<std::string>& errors) {
  auto tx = s.db.transaction();
  // The error list alone decides the outcome: empty means "ok", one entry or more means "failed".
  s.agent_runs.finish(run.id, errors.empty() ? "ok" : "failed", errors);
  json event = {
      {"type", "agent.run.finished"}, {"agentId", agent.id}, {"agentName", agent.name},
      {"agentHandle", agent.handle},  {"runId", run.id},     {"status", errors.empty() ? "ok" : "failed"}};
  if (run.conversation_id) event["conversationId"] = *run.conversation_id;
  // Only a failure carries `errors`; the compact binary body has no field for them, so the frame codec
  // sends such an event whole as JSON.
  if (!errors.empty()) event["errors"] = errors;
  s.hub.publish(workspace_wide(agent.workspace_id, run.conversation_id), event);
  tx.commit();
}

json runs_snapshot_event(Services& s, const std::string& workspace_id) {
  json runs = json::array();
  std::map<std::string, Agent> agents;
  // Indexed by id so that each run finds its agent without a query of its own. Unlinked agents are
  // left out of this list, so a run of theirs keeps the null name and handle set below.
  for (const auto& a : s.workspaces.agents(workspace_id)) agents.emplace(a.id, a);
  for (const auto& run : s.agent_runs.running(workspace_id)) {
    json j = {{"runId", run.id},        {"agentId", run.agent_id},
              {"trigger", run.trigger}, {"startedAt", iso8601(run.started_at)},
              {"agentName", nullptr},   {"agentHandle", nullptr}};
    if (auto it = agents.find(run.agent_id); it != agents.end()) {
      j["agentName"] = it->second.name;
      j["agentHandle"] = it->second.handle;
    }
    if (run.conversation_id) j["conversationId"] = *run.conversation_id;
    runs.push_back(std::move(j));
  }
  return {{"type", "agent.runs.snapshot"}, {"runs", runs}};
}

void start_agent_activity(Services& s) {
  // Runs left open by the previous process are closed before the first snapshot is scheduled.
  if (auto n = s.agent_runs.close_orphans("run interrupted: server_restart"); n > 0)
    std::cerr << "[server] closed " << n << " agent run(s) left open with no reply to post\n";
  schedule_snapshots(s, std::make_shared<boost::asio::steady_timer>(s.executor));
}

}  // namespace brindlow::server
