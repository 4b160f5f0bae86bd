/*
 * Puts an agent's member into the team's general channel, totals its spend for the month, reads
 * its direct-message policy and renders it as JSON for one viewer. Amounts stay in integer micros
 * until the JSON turns them into dollars, and the spend shown comes from the same sum that
 * budget_stop compares with the agent's cap.
 */
#include "server/app/bot_links.hpp"

#include "server/app/bot_engine.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

json usd(std::int64_t micros) {
  return static_cast<double>(micros) / 1'000'000.0;
}

}  // namespace

// Does nothing when the workspace has no channel named general or the member is already in it.
void join_team_channel(Services& s, const std::string& workspace_id, const std::string& member_id) {
  auto general = s.db.one<std::string>(
      "SELECT id FROM conversations WHERE workspace_id = ? AND kind = 'channel' AND name = 'general'",
      {workspace_id}, [](const Row& r) { return r.text(0); });
  if (general && !s.conversations.is_member(*general, member_id))
    s.conversations.add_member(*general, member_id);
}

std::int64_t agent_spend_this_month(Services& s, const std::string& agent_id) {
  return s.db.count("SELECT COALESCE(SUM(micros), 0) FROM agent_spend WHERE agent_id = ? AND at >= ?",
                    {agent_id, start_of_utc_month(now_ms())});
}

// Falls back to "owner" for anything but the exact string "team", including config that does not
// parse, since parsing here yields a non-object instead of throwing.
std::string dm_policy(const Agent& agent) {
  auto config = json::parse(agent.config_json, nullptr, false);
  return config.is_object() && config.value("dmPolicy", json()) == "team" ? "team" : "owner";
}

json linked_bot_json(Services& s, const Agent& agent, const Identity& viewer) {
  auto bot = agent.platform_bot_id ? s.platform.bot(*agent.platform_bot_id) : std::nullopt;
  // Without a bot there is no home either: runState becomes "unknown", and canDm is false even for
  // the owner.
  auto home = bot ? s.platform.workspace(bot->workspace_id) : std::nullopt;
  bool owner_is_me = !viewer.spectator && agent.owner_user_id == viewer.user_id;
  return {{"agentId", agent.id},
          {"memberId", agent.member_id},
          {"name", agent.name},
          {"handle", agent.handle},
          {"listen", agent.listen},
          {"budgetUsdMonth", agent.budget_micros ? usd(*agent.budget_micros) : json(nullptr)},
          {"spentUsdMonth", usd(agent_spend_this_month(s, agent.id))},
          {"runState", home ? s.platform.run_state(*home) : "unknown"},
          {"stale", !bot},
          {"ownerIsMe", owner_is_me},
          {"canDm", !bot ? false : owner_is_me || dm_policy(agent) == "team"}};
}

}  // namespace brindlow::server
