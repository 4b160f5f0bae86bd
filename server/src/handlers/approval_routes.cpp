// The needs-you inbox: everything in a team that waits on a person. Nobody files inbox items; they are
// gathered on every read from the approvals and cards themselves, so an item leaves as soon as its
// cause is handled (an approval decided or expired, a card moved on or verified).
#include <algorithm>
#include <map>
#include <set>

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
    out.push_back(make_item("approval", rank, a.created_at, a.id, a.action,
                            who + " asks for approval in " + a.scope + " (" + a.id + ").", "/approvals",
                            json::array({"open", "approve", "deny"})));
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

}  // namespace

void add_approval_routes(Router& r, Services& s) {
  // Spectators see the team's inbox as it stands; deciding stays with members.
  r.add("GET", "/api/needs-you", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    std::vector<Item> items;
    gather_approvals(s, id, items);
    gather_cards(s, id, items);
    // Most urgent first; within a priority, whatever has waited longest.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return a.rank != b.rank ? a.rank < b.rank : a.created_at < b.created_at;
    });
    if (items.size() > kMaxItems) items.resize(kMaxItems);
    json list = json::array();
    for (auto& item : items) list.push_back(std::move(item.body));
    return Response::json_body({{"items", list}});
  });
}

}  // namespace brindlow::server
