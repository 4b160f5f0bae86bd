// Goals and projects. The server derives what the cards say about a goal on every read: it is done when it
// has cards and all are done, and parked when neither its cards nor its status moved for two weeks.
#include "server/app/goal_status.hpp"
#include "server/app/task_changes.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::size_t kMaxGoalTitle = 200;
constexpr std::size_t kMaxGoalBody = 4000;

// Statuses a person may set; "parked" and "done" follow from the cards.
bool settable_status(const std::string& status) {
  return status == "open" || status == "planning" || status == "in_progress" || status == "archived";
}

json goal_json(const Goal& g, const GoalCards& cards, std::int64_t now) {
  json j = {{"id", g.id},
            {"title", g.title},
            {"kind", g.kind},
            {"status", shown_goal_status(g, cards, now)},
            {"taskCounts", {{"total", cards.total}, {"done", cards.done}}},
            {"createdAt", iso8601(g.created_at)}};
  if (g.body_md) j["bodyMd"] = *g.body_md;
  if (g.parent_goal_id) j["parentGoalId"] = *g.parent_goal_id;
  return j;
}

json one_goal_json(Services& s, const Goal& g) {
  auto cards = s.goals.cards({g.id});
  return goal_json(g, cards[g.id], now_ms());
}

const Identity& goal_writer(const Call& c) {
  const auto& id = c.member();
  if (id.role == "guest") throw ApiError(403, "guest_read_only");
  return id;
}

std::optional<std::string> body_field(const json& body) {
  auto it = body.find("bodyMd");
  if (it == body.end() || it->is_null()) return std::nullopt;
  auto text = optional_text_field(body, "bodyMd", kMaxGoalBody);
  if (text && text->empty()) return std::nullopt;
  return text;
}

}  // namespace

void add_goal_routes(Router& r, Services& s) {
  r.add("GET", "/api/goals", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto page = s.goals.page(id.workspace_id, c.req.query_param("cursor"), 100);
    std::vector<std::string> ids;
    for (const auto& g : page.goals) ids.push_back(g.id);
    auto cards = s.goals.cards(ids);
    auto now = now_ms();
    json list = json::array();
    for (const auto& g : page.goals) list.push_back(goal_json(g, cards[g.id], now));
    return Response::json_body(
        {{"goals", list}, {"nextCursor", page.next_cursor ? json(*page.next_cursor) : json(nullptr)}});
  });

  r.add("POST", "/api/goals", Access::User, [&s](Call& c) {
    const auto& id = goal_writer(c);
    auto body = c.body();
    auto title = text_field(body, "title", kMaxGoalTitle);
    auto kind = text_field(body, "kind", 10);
    if (kind != "goal" && kind != "project") throw ApiError(400, "validation", {{"field", "kind"}});
    std::string status = body.contains("status") ? text_field(body, "status", 20) : "in_progress";
    if (!settable_status(status) || status == "archived")
      throw ApiError(400, "validation", {{"field", "status"}});
    auto detail = body_field(body);
    auto tx = s.db.transaction();
    std::optional<std::string> parent;
    if (auto it = body.find("parentGoalId"); it != body.end() && !it->is_null()) {
      // Projects sit at the top; a goal nests under a project or another goal of the same team.
      if (kind == "project") throw ApiError(400, "validation", {{"field", "parentGoalId"}});
      if (!it->is_string() || !s.goals.find_in(id.workspace_id, it->get<std::string>()))
        throw ApiError(400, "validation", {{"field", "parentGoalId"}});
      parent = it->get<std::string>();
    }
    auto g = s.goals.create(id.workspace_id, title, detail, kind, status, parent, id.member_id);
    auto answer = one_goal_json(s, g);
    s.hub.publish(team_scope(id.workspace_id), {{"type", "goal.new"}, {"goal", answer}});
    tx.commit();
    return Response::json_body({{"goal", answer}}, 201);
  });

  r.add("PATCH", "/api/goals/{id}", Access::User, [&s](Call& c) {
    const auto& id = goal_writer(c);
    auto body = c.body();
    auto tx = s.db.transaction();
    auto g = s.goals.find_in(id.workspace_id, c.param("id"));
    if (!g) throw ApiError(404, "not_found");
    bool status_changed = false;
    if (body.contains("title")) g->title = text_field(body, "title", kMaxGoalTitle);
    if (body.contains("bodyMd")) g->body_md = body_field(body);
    if (body.contains("status")) {
      auto status = text_field(body, "status", 20);
      if (!settable_status(status)) throw ApiError(400, "validation", {{"field", "status"}});
      // Resuming a parked goal sets the same stored status again: the stamp is what unparks it.
      status_changed = true;
      g->status = status;
    }
    s.goals.save(*g, status_changed);
    auto answer = one_goal_json(s, *g);
    s.hub.publish(team_scope(id.workspace_id), {{"type", "goal.updated"}, {"goal", answer}});
    tx.commit();
    return Response::json_body({{"goal", answer}});
  });

  if (!s.settings.dev) return;
  // Development: backdate a goal's last status change, to show a stalled goal without waiting.
  r.add("POST", "/api/dev/goals/{id}", Access::User, [&s](Call& c) {
    const auto& id = goal_writer(c);
    auto g = s.goals.find_in(id.workspace_id, c.param("id"));
    if (!g) throw ApiError(404, "not_found");
    auto at = parse_iso8601(text_field(c.body(), "statusChangedAt", 40));
    if (!at) throw ApiError(400, "validation", {{"field", "statusChangedAt"}});
    s.db.exec("UPDATE goals SET status_changed_at = ? WHERE id = ?", {*at, g->id});
    return Response::no_content();
  });
}

}  // namespace brindlow::server
