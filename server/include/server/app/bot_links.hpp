#pragma once
// Bots of the platform linked into a team as agents: what the Bots page shows of each, and the team
// channel a linked bot joins.
#include <cstdint>
#include <string>

#include "server/app/services.hpp"

namespace brindlow::server {

// The bot platform's monthly cap when linking without one.
inline constexpr std::int64_t kDefaultLinkBudgetMicros = 10'000'000;

// Puts the member into the team's #general (when the team has one).
void join_team_channel(Services& s, const std::string& workspace_id, const std::string& member_id);
// What the agent spent in the team since the start of the current UTC month.
std::int64_t agent_spend_this_month(Services& s, const std::string& agent_id);
// "team" when the stored DM policy says exactly that, else "owner".
std::string dm_policy(const Agent& agent);
// One card of the Bots page for `viewer`.
json linked_bot_json(Services& s, const Agent& agent, const Identity& viewer);

}  // namespace brindlow::server
