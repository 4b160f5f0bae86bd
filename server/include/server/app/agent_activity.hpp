#pragma once
// Agent runs as the clients see them: "agent.run.started" and "agent.run.finished" (with `errors` when
// the run failed), and "agent.runs.snapshot" listing the runs in progress, sent on connect and every 30 s
// so that clients drop runs whose finish they missed.
#include <optional>
#include <string>
#include <vector>

#include "server/app/services.hpp"

namespace brindlow::server {

AgentRun begin_agent_run(Services& s, const Agent& agent, const std::optional<std::string>& conversation_id,
                         const std::string& trigger);
// Empty `errors`: the run succeeded.
void finish_agent_run(Services& s, const Agent& agent, const AgentRun& run,
                      const std::vector<std::string>& errors);
json runs_snapshot_event(Services& s, const std::string& workspace_id);
// Closes runs left open with no reply to post and starts the periodic snapshot.
void start_agent_activity(Services& s);

}  // namespace brindlow::server
