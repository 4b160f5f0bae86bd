// One agent of the team (/agents/{id}): who it is, the channels it sits in that the caller can see, its
// recent runs, and the two settings only its owner changes (who may message it directly, and after how
// many bot messages in a row it pauses).
#include <cmath>

#include "server/app/bot_engine.hpp"
#include "server/app/views.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr int kRecentRuns = 50;

Agent team_agent(Services& s, const Identity& id, const std::string& agent_id) {
  auto agent = s.workspaces.agent(agent_id);
  if (!agent || agent->workspace_id != id.workspace_id || agent->unlinked_at)
    throw ApiError(404, "not_found");
  return *agent;
}

json agent_detail_json(Services& s, const Agent& a, const Identity& viewer) {
  auto config = json::parse(a.config_json, nullptr, false);
  json j = agent_listing_json(s, a);
  j["configJson"] = config.is_object() ? config : json::object();
  j["ownerIsMe"] = !viewer.spectator && a.owner_user_id == viewer.user_id;
  return j;
}

json visible_channels(Services& s, const Agent& a, const Identity& viewer) {
  json out = json::array();
  for (const auto& entry : s.conversations.list_for_member(a.workspace_id, a.member_id)) {
    const auto& c = entry.conversation;
    if (c.kind != "channel") continue;
    if (c.is_private && (viewer.member_id.empty() || !s.conversations.is_member(c.id, viewer.member_id)))
      continue;
    out.push_back({{"id", c.id}, {"name", c.name.value_or("")}});
  }
  return out;
}

json recent_runs(Services& s, const Agent& a) {
  json out = json::array();
  s.db.query(
      "SELECT id, status, trigger, errors_json, trace_json, summary, started_at, finished_at, cost_micros "
      "FROM agent_runs WHERE agent_id = ? ORDER BY started_at DESC, id DESC LIMIT ?",
      {a.id, std::int64_t{kRecentRuns}}, [&](const Row& r) {
        json run = {{"id", r.text(0)},
                    {"status", r.text(1)},
                    {"trigger", r.text(2)},
                    {"startedAt", iso8601(r.integer(6))}};
        auto errors = json::parse(r.text(3), nullptr, false);
        if (errors.is_array() && !errors.empty() && errors[0].is_string()) run["errorText"] = errors[0];
        if (auto trace = r.opt_text(4)) {
          auto steps = json::parse(*trace, nullptr, false);
          if (steps.is_array()) run["traceJson"] = steps;
        }
        if (auto summary = r.opt_text(5)) run["summary"] = *summary;
        if (auto finished = r.opt_integer(7))
          run["durationSec"] = static_cast<double>(*finished - r.integer(6)) / 1000.0;
        if (auto cost = r.opt_integer(8)) run["costUsd"] = static_cast<double>(*cost) / 1'000'000.0;
        out.push_back(std::move(run));
      });
  return out;
}

// The owner's changes, checked key by key; anything else in `config` is refused rather than stored.
json config_changes(const json& body) {
  auto config = body.value("config", json());
  if (!config.is_object() || config.empty()) throw ApiError(400, "validation", {{"field", "config"}});
  json changes = json::object();
  for (const auto& [key, value] : config.items()) {
    if (key == "dmPolicy") {
      if (value != "owner" && value != "team") throw ApiError(400, "validation", {{"field", "dmPolicy"}});
    } else if (key == "chainPauseAt") {
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
          value.get<std::int64_t>() > kMaxChainPauseAt)
        throw ApiError(400, "validation", {{"field", "chainPauseAt"}});
    } else {
      throw ApiError(400, "validation", {{"field", key}});
    }
    changes[key] = value;
  }
  return changes;
}

}  // namespace

void add_agent_routes(Router& r, Services& s) {
  r.add("GET", "/api/agents/{id}", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto agent = team_agent(s, id, c.param("id"));
    return Response::json_body({{"agent", agent_detail_json(s, agent, id)},
                                {"channels", visible_channels(s, agent, id)},
                                {"recentRuns", recent_runs(s, agent)}});
  });

  r.add("PATCH", "/api/agents/{id}", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto body = c.body();
    auto tx = s.db.transaction();
    auto agent = team_agent(s, id, c.param("id"));
    if (id.role == "guest") throw ApiError(403, "guest_read_only");
    if (!agent.owner_user_id || *agent.owner_user_id != id.user_id) throw ApiError(403, "not_agent_owner");
    auto changes = config_changes(body);
    // Merged into what is stored: keys this route does not manage stay as they are.
    auto config = json::parse(agent.config_json, nullptr, false);
    if (!config.is_object()) config = json::object();
    config.update(changes);
    s.db.exec("UPDATE agents SET config_json = ? WHERE id = ?", {config.dump(), agent.id});
    agent.config_json = config.dump();
    tx.commit();
    return Response::json_body({{"agent", agent_detail_json(s, agent, id)}});
  });

  if (!s.settings.dev) return;
  // Books spend for an agent of the team as if its runs had cost `usd` (at `at`, ISO time, else now), so
  // budgets and their signals can be shown without running hundreds of turns.
  r.add("POST", "/api/dev/agents/{id}/spend", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto body = c.body();
    auto agent = team_agent(s, id, c.param("id"));
    auto usd = body.value("usd", json());
    if (!usd.is_number() || usd.get<double>() < 0 || usd.get<double>() > 1e6)
      throw ApiError(400, "validation", {{"field", "usd"}});
    auto at = now_ms();
    if (body.contains("at")) {
      auto parsed = body["at"].is_string() ? parse_iso8601(body["at"].get<std::string>()) : std::nullopt;
      if (!parsed) throw ApiError(400, "validation", {{"field", "at"}});
      at = *parsed;
    }
    s.db.exec(
        "INSERT INTO agent_spend (id, workspace_id, agent_id, run_id, micros, at) VALUES (?, ?, ?, NULL, ?, "
        "?)",
        {random_id("sp_"), agent.workspace_id, agent.id,
         static_cast<std::int64_t>(std::llround(usd.get<double>() * 1'000'000.0)), at});
    return Response::no_content();
  });
}

}  // namespace brindlow::server
