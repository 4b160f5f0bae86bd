// The team's reporting lines: who (person or bot) reports to whom. Lines are kept on the members
// themselves; the server refuses any change that would close a loop, so the chart is always a forest.
#include <map>
#include <set>

#include "server/app/bot_engine.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/insight_routes.hpp"
#include "server/handlers/routes.hpp"

namespace brindlow::server {
namespace {

// member id → the member it reports to, for every member of the team that has a line.
std::map<std::string, std::string> reporting_lines(Services& s, const std::string& workspace_id) {
  std::map<std::string, std::string> lines;
  s.db.query("SELECT id, reports_to FROM members WHERE workspace_id = ? AND reports_to IS NOT NULL",
             {workspace_id}, [&](const Row& r) { lines.emplace(r.text(0), r.text(1)); });
  return lines;
}

// People (not guests) and linked bots: who may appear on the chart.
bool on_chart(Services& s, const std::string& workspace_id, const std::string& member_id) {
  auto m = s.workspaces.member(member_id);
  if (!m || m->workspace_id != workspace_id) return false;
  if (m->kind != "agent") return m->role != "guest";  // guests visit; they have no place in the lines
  auto agent = s.workspaces.agent_by_member(member_id);
  return agent && !agent->unlinked_at;
}

std::string member_id_field(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
    throw ApiError(400, "validation", {{"field", key}});
  return it->get<std::string>();
}

}  // namespace

void add_org_routes(Router& r, Services& s) {
  r.add("GET", "/api/org", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto lines = reporting_lines(s, id.workspace_id);
    auto line_of = [&](const std::string& member_id) {
      auto it = lines.find(member_id);
      return it == lines.end() ? json(nullptr) : json(it->second);
    };
    json nodes = json::array();
    for (const auto& h : s.workspaces.humans(id.workspace_id)) {
      if (h.role == "guest") continue;
      nodes.push_back({{"memberId", h.member_id},
                       {"name", h.name},
                       {"handle", h.handle},
                       {"kind", "user"},
                       {"avatarColor", "#2563eb"},
                       {"status", nullptr},
                       {"title", ""},
                       {"reportsTo", line_of(h.member_id)}});
    }
    for (const auto& a : s.workspaces.agents(id.workspace_id)) {
      if (a.unlinked_at) continue;
      nodes.push_back({{"memberId", a.member_id},
                       {"name", a.name},
                       {"handle", a.handle},
                       {"kind", "agent"},
                       {"avatarColor", a.avatar_color},
                       {"status", agent_status(s, a)},
                       {"title", a.title},
                       {"reportsTo", line_of(a.member_id)},
                       {"agentId", a.id}});
    }
    return Response::json_body({{"nodes", nodes}});
  });

  r.add("POST", "/api/org/assign", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    auto body = c.body();
    auto member_id = member_id_field(body, "memberId");
    std::optional<std::string> manager;
    if (auto it = body.find("reportsTo"); it == body.end()) {
      throw ApiError(400, "validation", {{"field", "reportsTo"}});
    } else if (!it->is_null()) {
      manager = member_id_field(body, "reportsTo");
    }
    auto tx = s.db.transaction();
    // Lines of the team change one at a time, so two admins cannot each close half of a loop.
    s.db.exec("UPDATE workspaces SET budget_usd_month = budget_usd_month WHERE id = ?", {id.workspace_id});
    if (!on_chart(s, id.workspace_id, member_id)) throw ApiError(404, "member_not_found");
    if (manager) {
      if (*manager == member_id) throw ApiError(400, "org_self");
      if (!on_chart(s, id.workspace_id, *manager)) throw ApiError(404, "member_not_found");
      // Walking up from the new manager must never reach the member being moved.
      auto lines = reporting_lines(s, id.workspace_id);
      std::set<std::string> seen;
      for (auto at = *manager; lines.contains(at) && seen.insert(at).second;) {
        at = lines[at];
        if (at == member_id) throw ApiError(400, "org_cycle");
      }
    }
    s.db.exec("UPDATE members SET reports_to = ? WHERE id = ?", {db_opt(manager), member_id});
    tx.commit();
    return Response::json_body(
        {{"memberId", member_id}, {"reportsTo", manager ? json(*manager) : json(nullptr)}});
  });
}

}  // namespace brindlow::server
