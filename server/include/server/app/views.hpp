#pragma once
// JSON shapes the client reads. Stores return plain records; only these functions decide member names.
#include "server/app/services.hpp"

namespace brindlow::server {

json user_json(const User& u);
json workspace_entry_json(const Workspace& w, const std::string& role);
json me_json(Services& s, const Identity& id);
json conversation_summary_json(const ConversationSummary& c);
json agent_summary_json(const Agent& a);
json human_entry_json(const HumanEntry& h);
// A card as the board reads it; the counters come from one grouped read per page (tasks_json).
json task_json(const Task& t, const TaskCounters& counters, bool spectator);
json task_json(Services& s, const Task& t, bool spectator);
json tasks_json(Services& s, const std::vector<Task>& tasks, bool spectator);
json opt_time(const std::optional<std::int64_t>& ms);

}  // namespace brindlow::server
