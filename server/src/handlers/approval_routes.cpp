// The needs-you inbox: everything in a team that waits on a person. Nobody files inbox items; they are
// gathered on every read from the approvals and cards themselves, so an item leaves as soon as its
// cause is handled (an approval decided or expired, a card moved on or verified).
#include <algorithm>
#include <map>
#include <set>

#include "server/app/approval_bot.hpp"
#include "server/app/bot_engine.hpp"
#include "server/app/bot_links.hpp"
#include "server/app/goal_status.hpp"
#include "server/app/task_changes.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// The sidebar polls the inbox every few seconds from every open window: keep the answer small.
constexpr std::size_t kMaxItems = 100;
// An approval this close to expiring is urgent: after it the agent gives up on the request.
constexpr std::int64_t kUrgentBeforeExpiryMs = 60 * 60 * 1000;
constexpr std::size_t kMaxTitleChars = 140;
constexpr std::size_t kMaxDetailChars = 400;
constexpr std::size_t kMaxNoteChars = 2000;
constexpr std::size_t kMaxGoalPages = 10;

struct Item {
  int rank;  // 0 critical, 1 high, 2 normal
  std::int64_t created_at;
  json body;
};

const char* priority_word(int rank) {
  return rank == 0 ? "critical" : rank == 1 ? "high" : "normal";
}

Item make_item(const std::string& kind, int rank, std::int64_t created_at, const std::string& subject_id,
               const std::string& title, const std::string& detail, const std::string& link, json actions) {
  json body = {{"id", kind + ":" + subject_id},
               {"kind", kind},
               {"priority", priority_word(rank)},
               {"title", shortened(title, kMaxTitleChars)},
               {"detail", shortened(detail, kMaxDetailChars)},
               {"createdAt", iso8601(created_at)},
               {"link", link},
               {"actions", std::move(actions)}};
  if (kind == "approval") body["targetId"] = subject_id;
  return Item{rank, created_at, std::move(body)};
}

// Approvals wait on the whole team: any person may decide.
void gather_approvals(Services& s, const Identity& id, std::vector<Item>& out) {
  std::map<std::string, Agent> agents;
  for (auto& a : s.workspaces.agents(id.workspace_id)) agents.emplace(a.id, std::move(a));
  auto now = now_ms();
  for (const auto& a : s.approvals.pending(id.workspace_id)) {
    auto agent = agents.find(a.agent_id);
    std::string who = agent == agents.end() ? "A bot" : "@" + agent->second.handle;
    int rank = a.expires_at && *a.expires_at - now < kUrgentBeforeExpiryMs ? 0 : 1;
    // A credential-like request is only ever denied, on the Approvals page: the inbox offers it "Open".
    bool sensitive = is_sensitive_request(a.scope, a.action);
    out.push_back(make_item("approval", rank, a.created_at, a.id, a.action,
                            who + " asks for approval in " + a.scope + " (" + a.id + ").",
                            sensitive ? "/approvals" : "/approvals?focus=" + a.id,
                            sensitive ? json::array({"open"}) : json::array({"open", "approve", "deny"})));
  }
}

// A card waits on the people behind it: its human author and human assignees. A card nobody human
// stands behind (made by and for bots) goes to the team's admins instead, so it is never orphaned.
bool card_concerns(const Task& t, const Identity& id, const std::set<std::string>& humans) {
  if (id.spectator) return true;
  std::vector<std::string> people;
  if (t.created_by && humans.contains(*t.created_by)) people.push_back(*t.created_by);
  auto assignees = json::parse(t.assignees_json, nullptr, false);
  if (assignees.is_array())
    for (const auto& m : assignees)
      if (m.is_string() && humans.contains(m.get<std::string>())) people.push_back(m.get<std::string>());
  if (people.empty()) return id.role == "admin";
  return std::find(people.begin(), people.end(), id.member_id) != people.end();
}

void gather_cards(Services& s, const Identity& id, std::vector<Item>& out) {
  std::set<std::string> humans;
  for (const auto& h : s.workspaces.humans(id.workspace_id)) humans.insert(h.member_id);
  for (const auto& t : s.tasks.awaiting_people(id.workspace_id)) {
    if (!card_concerns(t, id, humans)) continue;
    auto link = "/board?task=" + t.id;
    auto verdict = t.verification_json ? json::parse(*t.verification_json, nullptr, false) : json();
    // Any verdict but "pass" holds the card back until someone looks, wherever it sits short of done.
    bool failed = verdict.is_object() && verdict.value("verdict", json()) != "pass";
    if (!failed && t.status != "review") continue;
    if (failed) {
      auto rationale = verdict.contains("rationale") && verdict["rationale"].is_string()
                           ? ": " + verdict["rationale"].get<std::string>()
                           : std::string(".");
      out.push_back(make_item("verification_failed", 1, t.updated_at, t.id, t.title,
                              "Blocked by the verification gate (" + t.id + ")" + rationale, link,
                              json::array({"open"})));
    } else {
      out.push_back(make_item("task_review", 2, t.updated_at, t.id, t.title,
                              "The result is ready for review (" + t.id + ").", link, json::array({"open"})));
    }
  }
}

// Parked goals wait on the whole team: someone has to pick them up again or archive them.
void gather_goals(Services& s, const Identity& id, std::vector<Item>& out) {
  auto now = now_ms();
  std::optional<std::string> cursor;
  for (std::size_t n = 0; n < kMaxGoalPages; ++n) {
    auto page = s.goals.page(id.workspace_id, cursor, 100);
    std::vector<std::string> ids;
    for (const auto& g : page.goals) ids.push_back(g.id);
    auto cards = s.goals.cards(ids);
    for (const auto& g : page.goals) {
      const auto& c = cards[g.id];
      if (shown_goal_status(g, c, now) != "parked") continue;
      auto last_move = std::max(c.last_change, g.status_changed_at);
      out.push_back(make_item("stalled_goal", 2, last_move, g.id, g.title,
                              "No card of this goal has moved for two weeks (" + g.id + ").", "/goals",
                              json::array({"open"})));
    }
    if (!page.next_cursor) break;
    cursor = page.next_cursor;
  }
}

// Spend warnings go to whoever can act on them: a bot's owner for its own cap and their wallet, the
// team's admins for the team's cap. Spectators never see money.
void gather_budgets(Services& s, const Identity& id, std::vector<Item>& out) {
  if (id.spectator || id.user_id.empty()) return;
  auto now = now_ms();
  auto level = [](std::int64_t spent, std::int64_t cap) {
    if (cap <= 0 || spent * 100 >= cap * 100) return 0;  // a cap of 0 stops every paid run
    return spent * 100 >= cap * 80 ? 1 : -1;
  };
  bool owns_paid_bot = false;
  for (const auto& a : s.workspaces.agents(id.workspace_id)) {
    if (a.unlinked_at || !a.owner_user_id || *a.owner_user_id != id.user_id) continue;
    if (a.platform_bot_id) owns_paid_bot = true;
    if (!a.budget_micros) continue;
    int rank = level(agent_spend_this_month(s, a.id), *a.budget_micros);
    if (rank < 0) continue;
    out.push_back(make_item(
        "budget", rank, now, a.id,
        "@" + a.handle + (rank == 0 ? " has used its monthly budget" : " has used 80% of its monthly budget"),
        rank == 0 ? "It starts no paid run until its budget is raised or the month ends."
                  : "Raise its budget before it pauses.",
        "/bots?bot=" + a.id, json::array({"open"})));
  }
  if (id.role == "admin") {
    auto team = s.workspaces.find(id.workspace_id);
    if (team && team->budget_usd_month) {
      auto cap = static_cast<std::int64_t>(*team->budget_usd_month * 1'000'000.0 + 0.5);
      auto spent =
          s.db.count("SELECT COALESCE(SUM(micros), 0) FROM agent_spend WHERE workspace_id = ? AND at >= ?",
                     {id.workspace_id, start_of_utc_month(now)});
      int rank = level(spent, cap);
      if (rank >= 0)
        out.push_back(make_item(
            "budget", rank, now, id.workspace_id,
            rank == 0 ? "The team's agent budget is used up" : "The team has used 80% of its agent budget",
            "Bots of this team start no paid run once it is used up.", "/settings", json::array({"open"})));
    }
  }
  if (owns_paid_bot && s.platform.balance(id.user_id) <= 0)
    out.push_back(make_item("budget", 0, now, "wallet", "Your wallet is empty",
                            "Your bots start no paid run until you add funds.", "/workspaces",
                            json::array({"open"})));
}

const Identity& decider(const Call& c) {
  const auto& id = c.member();
  if (id.role == "guest") throw ApiError(403, "guest_read_only");
  return id;
}

}  // namespace

void add_approval_routes(Router& r, Services& s) {
  // Spectators see the team's inbox as it stands; deciding stays with members.
  r.add("GET", "/api/needs-you", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    std::vector<Item> items;
    gather_approvals(s, id, items);
    gather_cards(s, id, items);
    gather_goals(s, id, items);
    gather_budgets(s, id, items);
    // Most urgent first; within a priority, whatever has waited longest.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return a.rank != b.rank ? a.rank < b.rank : a.created_at < b.created_at;
    });
    if (items.size() > kMaxItems) items.resize(kMaxItems);
    json list = json::array();
    for (auto& item : items) list.push_back(std::move(item.body));
    return Response::json_body({{"items", list}});
  });

  // Pending and unexpired, oldest first. Spectators see that a bot waits, never what it would act on.
  r.add("GET", "/api/approvals", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    json list = json::array();
    for (const auto& a : s.approvals.pending(id.workspace_id))
      list.push_back(approval_json(a, approval_origin(s.db, a.id), id.spectator));
    return Response::json_body({{"approvals", list}});
  });

  r.add("POST", "/api/approvals/{id}", Access::User, [&s](Call& c) {
    const auto& id = decider(c);
    auto body = c.body();
    auto decision = text_field(body, "decision", 10);
    if (decision != "approve" && decision != "deny")
      throw ApiError(400, "validation", {{"field", "decision"}});
    std::optional<std::string> note;
    if (auto it = body.find("note"); it != body.end() && !it->is_null()) {
      note = optional_text_field(body, "note", kMaxNoteChars);
      if (note && note->empty()) note.reset();
    }
    auto tx = s.db.transaction();
    auto a = find_approval(s.db, id.workspace_id, c.param("id"));
    if (!a) throw ApiError(404, "not_found");
    auto now = now_ms();
    if (a->status != "pending") throw ApiError(409, "approval_decided");
    if (a->expires_at && *a->expires_at <= now) throw ApiError(409, "approval_expired");
    // Credentials are set in the bot's own workspace, never handed over through a team's approval.
    if (decision == "approve" && is_sensitive_request(a->scope, a->action))
      throw ApiError(403, "approval_sensitive");
    a->status = decision == "approve" ? "approved" : "denied";
    if (!record_approval_decision(s.db, a->id, a->status, note, id.member_id, now))
      throw ApiError(409, "approval_decided");
    auto origin = approval_origin(s.db, a->id);
    s.hub.publish(team_scope(id.workspace_id), {{"type", "approval.decided"},
                                                {"approvalId", a->id},
                                                {"status", a->status},
                                                {"decidedBy", id.member_id}});
    tx.commit();
    // The bot's answer is a run of its own, started once the decision is stored.
    wake_after_decision(s, *a, origin, note, id.member_id);
    auto answer = approval_json(*a, origin, false);
    answer["decidedBy"] = id.member_id;
    if (note) answer["note"] = *note;
    return Response::json_body({{"approval", answer}});
  });

  if (!s.settings.dev) return;
  // Development: file a request as a bot of the team would, to show the page without a conversation.
  r.add("POST", "/api/dev/approvals", Access::User, [&s](Call& c) {
    const auto& id = decider(c);
    auto body = c.body();
    auto scope = text_field(body, "scope", 100);
    auto action = text_field(body, "action", 500);
    std::optional<Agent> agent;
    if (auto agent_id = optional_text_field(body, "agentId", 64)) {
      agent = s.workspaces.agent(*agent_id);
      if (!agent || agent->workspace_id != id.workspace_id) throw ApiError(404, "not_found");
    } else {
      for (auto& a : s.workspaces.agents(id.workspace_id))
        if (!a.unlinked_at) {
          agent = std::move(a);
          break;
        }
      if (!agent) throw ApiError(404, "not_found");
    }
    auto payload = body.value("payload", json::object());
    if (!payload.is_object()) throw ApiError(400, "validation", {{"field", "payload"}});
    auto expires_in = body.value("expiresInSec", json(24 * 60 * 60));
    if (!expires_in.is_number_integer()) throw ApiError(400, "validation", {{"field", "expiresInSec"}});
    ApprovalOrigin origin;
    if (auto conv = optional_text_field(body, "conversationId", 64)) {
      auto conversation = s.conversations.find(*conv);
      if (!conversation || conversation->workspace_id != id.workspace_id) throw ApiError(404, "not_found");
      origin.conversation_id = conv;
      origin.message_id = optional_text_field(body, "messageId", 64);
    }
    auto tx = s.db.transaction();
    auto a = file_approval_request(s.db, id.workspace_id, agent->id, scope, action, payload.dump(),
                                   now_ms() + expires_in.get<std::int64_t>() * 1000, origin);
    announce_approval(s, a, origin);
    tx.commit();
    return Response::json_body({{"approval", approval_json(a, origin, false)}}, 201);
  });
}

}  // namespace brindlow::server
