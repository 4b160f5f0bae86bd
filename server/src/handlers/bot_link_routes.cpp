// Linking the caller's platform bots into the current team (/tarnwick-bots) and the list of bots they
// could link (/me/tarnwick/bot-sources). A linked bot is an agent member of the team; unlinking is soft,
// so the agent's messages keep their author and linking the same bot again revives the same member.
#include <cmath>

#include "server/app/bot_links.hpp"
#include "server/handlers/platform_access.hpp"
#include "server/handlers/routes.hpp"

namespace brindlow::server {
namespace {

constexpr double kMaxBudgetUsd = 1'000'000;

std::string listen_field(const json& body) {
  const auto& v = body.at("listen");
  if (!v.is_string() || (v != "mention" && v != "thread" && v != "all"))
    throw ApiError(400, "invalid_request");
  return v.get<std::string>();
}

// Dollars with at most two decimals, 0 to a million; null is no cap.
std::optional<std::int64_t> budget_field(const json& body) {
  const auto& v = body.at("budgetUsdMonth");
  if (v.is_null()) return std::nullopt;
  if (!v.is_number()) throw ApiError(400, "invalid_request");
  auto usd = v.get<double>();
  if (!std::isfinite(usd) || usd < 0 || usd > kMaxBudgetUsd) throw ApiError(400, "invalid_request");
  auto cents = std::llround(usd * 100);
  if (std::fabs(usd * 100 - static_cast<double>(cents)) > 1e-6) throw ApiError(400, "invalid_request");
  return cents * 10'000;
}

// A linked agent of the caller's team (one that left the team is gone for these routes).
Agent linked_agent(Services& s, const Identity& id, const std::string& agent_id) {
  auto agent = s.workspaces.agent(agent_id);
  if (!agent || agent->workspace_id != id.workspace_id || !agent->platform_bot_id || agent->unlinked_at)
    throw ApiError(404, "not_found");
  return *agent;
}

std::string text_or_empty(const std::optional<std::string>& v) {
  return v.value_or("");
}

}  // namespace

void add_bot_link_routes(Router& r, Services& s) {
  auto route = [&r, &s](const char* method, const char* path, Access access, auto handler) {
    r.add(method, path, access, [&s, handler](Call& c) {
      return platform_call([&] { return handler(c, platform_caller(s, c, "tarnwick_disabled")); });
    });
  };

  // Every viewer of the team sees its bots; spectators own none.
  r.add("GET", "/api/tarnwick-bots", Access::Viewer, [&s](Call& c) {
    if (!s.settings.bot_platform) throw ApiError(403, "tarnwick_disabled");
    const auto& id = c.member();
    json items = json::array();
    for (const auto& agent : s.workspaces.linked_agents(id.workspace_id))
      items.push_back(linked_bot_json(s, agent, id));
    return Response::json_body({{"items", items}});
  });

  route("POST", "/api/tarnwick-bots", Access::User, [&s](Call& c, const Identity& id) {
    auto body = c.body();
    auto workspace_id = body.value("botWorkspaceId", json());
    auto bot_id = body.value("botId", json());
    if (!workspace_id.is_string() || !bot_id.is_string() || !body.contains("listen"))
      throw ApiError(400, "invalid_request");
    auto listen = listen_field(body);
    auto budget = body.contains("budgetUsdMonth") ? budget_field(body)
                                                  : std::optional<std::int64_t>(kDefaultLinkBudgetMicros);
    auto tx = s.db.transaction();
    auto bot = s.platform.bot(bot_id.get<std::string>());
    if (!bot || bot->owner_user_id != id.user_id || bot->workspace_id != workspace_id.get<std::string>())
      throw ApiError(404, "bot_not_found");
    auto previous = s.workspaces.agent_for_bot(id.workspace_id, bot->id);
    if (previous && !previous->unlinked_at) throw ApiError(409, "already_linked");
    auto agent = s.workspaces.link_bot(
        id.workspace_id, BotLink{bot->id, id.user_id, bot->name, listen, budget, R"({"dmPolicy":"owner"})"},
        previous);
    join_team_channel(s, id.workspace_id, agent.member_id);
    tx.commit();
    return Response::json_body(
        {{"agent", {{"agentId", agent.id}, {"memberId", agent.member_id}, {"handle", agent.handle}}}}, 201);
  });

  route("PATCH", "/api/tarnwick-bots/{agentId}", Access::User, [&s](Call& c, const Identity& id) {
    auto body = c.body();
    auto tx = s.db.transaction();
    auto agent = linked_agent(s, id, c.param("agentId"));
    if (text_or_empty(agent.owner_user_id) != id.user_id) throw ApiError(403, "not_agent_owner");
    if (!body.contains("listen") && !body.contains("budgetUsdMonth")) throw ApiError(400, "invalid_request");
    auto listen = body.contains("listen") ? listen_field(body) : agent.listen;
    auto budget = body.contains("budgetUsdMonth") ? budget_field(body) : agent.budget_micros;
    s.workspaces.set_link_settings(agent.id, listen, budget);
    tx.commit();
    return Response::json_body(
        {{"agent",
          {{"agentId", agent.id},
           {"listen", listen},
           {"budgetUsdMonth", budget ? json(static_cast<double>(*budget) / 1'000'000.0) : json(nullptr)}}}});
  });

  // The owner or a team admin; also for a bot deleted on the platform, which can no longer answer.
  route("DELETE", "/api/tarnwick-bots/{agentId}", Access::User, [&s](Call& c, const Identity& id) {
    auto tx = s.db.transaction();
    auto agent = linked_agent(s, id, c.param("agentId"));
    if (text_or_empty(agent.owner_user_id) != id.user_id && id.role != "admin")
      throw ApiError(403, "not_agent_owner");
    s.workspaces.unlink(agent.id);
    // It leaves the team's channels; direct messages stay with the people who had them.
    for (const auto& channel : s.conversations.list_for_member(id.workspace_id, agent.member_id))
      if (channel.conversation.kind == "channel")
        s.conversations.remove_member(channel.conversation.id, agent.member_id);
    tx.commit();
    return Response::no_content();
  });

  route("GET", "/api/me/tarnwick/bot-sources", Access::User, [&s](Call&, const Identity& id) {
    json items = json::array();
    for (const auto& w : s.platform.workspaces(id.user_id)) {
      json bots = json::array();
      for (const auto& b : s.platform.bots(w.id)) {
        auto agent = s.workspaces.agent_for_bot(id.workspace_id, b.id);
        bots.push_back({{"botId", b.id}, {"name", b.name}, {"linkedInTeam", agent && !agent->unlinked_at}});
      }
      items.push_back({{"botWorkspaceId", w.id},
                       {"name", w.name},
                       {"runState", s.platform.run_state(w)},
                       {"bots", bots}});
    }
    return Response::json_body({{"items", items}});
  });
}

}  // namespace brindlow::server
