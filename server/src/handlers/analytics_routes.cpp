// What the team's bots delivered and what they cost, over the last 7, 30 or 90 days. Days are UTC
// calendar days: the range starts at midnight UTC `days - 1` days ago and its last day is today (UTC).
#include <map>

#include "server/app/bot_engine.hpp"
#include "server/app/bot_links.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/insight_routes.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// Answers one GET request with the team's figures for a range of UTC days, read afresh from the
// database. Completions, open cards and runs are each read once for the whole workspace and
// credited to agents through two maps, one keyed by member id and one leading from agent id to
// member id. A second pass then queries the remaining figures agent by agent. The JSON is built
// last, because the team's cost totals are summed while the agent rows are written.
constexpr std::size_t kRecentCompletions = 20;

// Sums stay in whole micros and are divided only when written out, so adding many small costs
// loses nothing to rounding: 1,250,000 becomes 1.25.
double usd_value(std::int64_t micros) {
  return static_cast<double>(micros) / 1'000'000.0;
}

// Counters start at zero, so an agent nothing was found for still gets a full row. `last_active`
// stays empty until a run or message is found, and is then sent as a time instead of null.
struct AgentFigures {
  std::int64_t completed = 0;
  std::map<std::string, std::int64_t> open_by_status;
  std::int64_t runs = 0;
  std::int64_t failed_runs = 0;
  std::map<std::string, std::int64_t> runs_by_trigger;
  std::int64_t messages = 0;
  std::int64_t task_comments = 0;
  std::int64_t approvals_pending = 0;
  std::int64_t cost_range = 0;
  std::int64_t cost_month = 0;
  std::optional<std::int64_t> last_active;
};

// Keeps the later of two times, where an empty `other` changes nothing: 100 then 250 gives 250,
// and 250 then empty stays 250.
void later(std::optional<std::int64_t>& at, std::optional<std::int64_t> other) {
  if (other && (!at || *other > *at)) at = other;
}

}  // namespace

// The handler keeps a reference to `s`, so the services must outlive the router.
void add_analytics_routes(Router& r, Services& s) {
  r.add("GET", "/api/analytics", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto days = integer_query(c.req, "days", 7, 90, 30);
    // Only the three ranges are accepted; 14, for example, is answered with 400.
    if (days != 7 && days != 30 && days != 90) throw ApiError(400, "validation", {{"field", "days"}});
    // Money stays with the team's members: spectators see the work, never its cost.
    bool with_money = !id.spectator;
    auto now = now_ms();
    // Epoch milliseconds modulo one day is the time since midnight UTC, so this rounds down to the
    // start of today. With `days` = 7, `from` lies six days earlier and today is the seventh day.
    auto today = now - now % kDayMs;
    auto from = today - (days - 1) * kDayMs;
    const auto& ws = id.workspace_id;

    std::map<std::string, Agent> agents;  // by member id: every agent, unlinked ones keep their history
    for (auto& a : s.workspaces.agents(ws)) agents.emplace(a.member_id, std::move(a));
    std::map<std::string, AgentFigures> figures;  // by member id
    // Runs name an agent by its agent id while cards and messages use the member id; this map
    // leads from the first to the second.
    std::map<std::string, std::string> member_of_agent;
    for (const auto& [member, a] : agents) member_of_agent[a.id] = member;

    // Completions: cards that entered done in the range, by who completed them.
    struct Completion {
      std::string task_id, title;
      std::optional<std::string> by;
      std::int64_t at;
    };
    // Kept in full because the list serves the totals, the daily series and the recent list, which
    // relies on its newest-first order.
    std::vector<Completion> completions;
    s.db.query(
        "SELECT id, title, completed_by, completed_at FROM tasks WHERE workspace_id = ? AND status = 'done' "
        "AND completed_at >= ? ORDER BY completed_at DESC, id",
        {ws, from}, [&](const Row& row) {
          completions.push_back({row.text(0), row.text(1), row.opt_text(2), row.integer(3)});
        });
    json series = json::array();
    // Index 0 is the day starting at `from`, the last index is today.
    std::vector<std::map<std::string, std::int64_t>> per_day(static_cast<std::size_t>(days));
    std::int64_t by_humans = 0;
    for (const auto& done : completions) {
      bool by_agent = done.by && agents.contains(*done.by);
      if (!by_agent) {
        // Also counts cards with no recorded completer, or one who is not among the team's agents.
        ++by_humans;
        continue;
      }
      ++figures[*done.by].completed;
      auto day = static_cast<std::size_t>((done.at - from) / kDayMs);
      // The query rules out times before `from`, so the index is not negative. A completion
      // stamped after today's end would fall past the vector: it is left out of the series but
      // still counted in the totals.
      if (day < per_day.size()) ++per_day[day][*done.by];
    }
    // Walks every day, so days without completions appear with a total of 0. Totals here cover
    // agents only and can add up to less than `tasksCompleted`.
    for (std::int64_t d = 0; d < days; ++d) {
      json by_agent = json::object();
      std::int64_t total = 0;
      for (const auto& [member, n] : per_day[static_cast<std::size_t>(d)]) {
        by_agent[member] = n;
        total += n;
      }
      series.push_back(
          {{"date", iso8601(from + d * kDayMs).substr(0, 10)}, {"byAgent", by_agent}, {"total", total}});
    }

    // Open cards assigned to each agent, by status.
    std::int64_t open_tasks = 0;
    s.db.query(
        "SELECT status, assignees_json, parent_id FROM tasks WHERE workspace_id = ? AND status <> 'done'",
        {ws}, [&](const Row& row) {
          // Only cards without a parent count towards the team's number, whereas the per-agent
          // counts below include child cards. This comes before the assignees are parsed, so an
          // unreadable list still leaves the card counted.
          if (!row.opt_text(2)) ++open_tasks;
          auto assignees = json::parse(row.text(1), nullptr, false);
          if (!assignees.is_array()) return;
          for (const auto& m : assignees)
            if (m.is_string() && agents.contains(m.get<std::string>()))
              ++figures[m.get<std::string>()].open_by_status[row.text(0)];
        });

    std::int64_t runs = 0, failed_runs = 0;
    s.db.query(
        "SELECT agent_id, trigger, status, started_at FROM agent_runs WHERE workspace_id = ? AND started_at "
        ">= ?",
        {ws, from}, [&](const Row& row) {
          // Counted before the agent is looked up, so the team's totals include runs whose agent
          // is not in the map.
          ++runs;
          bool failed = row.text(2) == "failed";
          if (failed) ++failed_runs;
          auto it = member_of_agent.find(row.text(0));
          if (it == member_of_agent.end()) return;
          auto& f = figures[it->second];
          ++f.runs;
          if (failed) ++f.failed_runs;
          ++f.runs_by_trigger[row.text(1)];
        });
    for (auto& [member, a] : agents) {
      auto& f = figures[member];
      f.messages =
          s.db.count("SELECT COUNT(*) FROM messages WHERE member_id = ? AND ts >= ? AND deleted_at IS NULL",
                     {member, from});
      f.task_comments =
          s.db.count("SELECT COUNT(*) FROM task_comments WHERE member_id = ? AND ts >= ?", {member, from});
      f.approvals_pending = s.db.count(
          "SELECT COUNT(*) FROM approvals WHERE agent_id = ? AND status = 'pending' AND "
          "(expires_at IS NULL OR expires_at > ?)",
          {a.id, now});
      // Not limited to the range: an agent idle for longer still shows when it was last active.
      // MAX over no rows yields NULL, which `later` ignores.
      s.db.query("SELECT MAX(started_at) FROM agent_runs WHERE agent_id = ?", {a.id},
                 [&](const Row& row) { later(f.last_active, row.opt_integer(0)); });
      s.db.query("SELECT MAX(ts) FROM messages WHERE member_id = ?", {member},
                 [&](const Row& row) { later(f.last_active, row.opt_integer(0)); });
      f.cost_range = s.db.count(
          "SELECT COALESCE(SUM(micros), 0) FROM agent_spend WHERE agent_id = ? AND at >= ?", {a.id, from});
      f.cost_month = agent_spend_this_month(s, a.id);
    }
    // Changes bots made to cards, and requests people approved.
    auto actions =
        s.db.count(
            "SELECT COUNT(*) FROM task_activity ta JOIN tasks t ON t.id = ta.task_id JOIN members m ON "
            "m.id = ta.actor_member_id WHERE t.workspace_id = ? AND m.kind = 'agent' AND ta.ts >= ?",
            {ws, from}) +
        s.db.count(
            "SELECT COUNT(*) FROM approvals WHERE workspace_id = ? AND status = 'approved' AND decided_at >= "
            "?",
            {ws, from});

    json agent_rows = json::array();
    std::int64_t cost_range = 0, cost_month = 0;
    for (const auto& [member, a] : agents) {
      const auto& f = figures[member];
      // An unlinked agent is listed only if it ran or completed something in the range. The skip
      // comes before the sums, so the team's costs are those of the rows shown.
      if (a.unlinked_at && f.runs == 0 && f.completed == 0) continue;
      cost_range += f.cost_range;
      cost_month += f.cost_month;
      json by_trigger = json::object();
      for (const auto& [trigger, n] : f.runs_by_trigger) by_trigger[trigger] = n;
      json open = json::object();
      for (const auto& [status, n] : f.open_by_status) open[status] = n;
      json row = {{"id", a.id},
                  {"memberId", member},
                  {"name", a.name},
                  {"handle", a.handle},
                  {"avatarColor", a.avatar_color},
                  {"tasksCompleted", f.completed},
                  {"tasksOpen", open},
                  {"runs", {{"total", f.runs}, {"failed", f.failed_runs}, {"byTrigger", by_trigger}}},
                  {"messages", f.messages},
                  {"taskComments", f.task_comments},
                  {"approvalsPending", f.approvals_pending},
                  {"lastActiveAt", f.last_active ? json(iso8601(*f.last_active)) : json(nullptr)}};
      // For spectators the cost keys are absent altogether, not null. A null `budgetUsdMonth`
      // therefore tells members that the agent has no budget set.
      if (with_money) {
        row["costUsdRange"] = usd_value(f.cost_range);
        row["costUsdMonth"] = usd_value(f.cost_month);
        row["budgetUsdMonth"] = a.budget_micros ? json(usd_value(*a.budget_micros)) : json(nullptr);
        row["pauseReason"] = budget_stop(s, a, agent_turn_micros(s, a)) ? json("budget") : json(nullptr);
      }
      agent_rows.push_back(std::move(row));
    }

    json recent = json::array();
    for (const auto& done : completions) {
      // Stops after the 20 newest; `tasksCompleted` still counts the whole list.
      if (recent.size() >= kRecentCompletions) break;
      recent.push_back({{"taskId", done.task_id},
                        {"title", done.title},
                        {"completedBy", done.by ? json(*done.by) : json(nullptr)},
                        {"byAgent", done.by && agents.contains(*done.by)},
                        {"completedAt", iso8601(done.at)}});
    }
    json answer = {{"days", days},
                   {"timeZone", "UTC"},
                   {"from", iso8601(from).substr(0, 10)},
                   {"to", iso8601(today).substr(0, 10)},
                   {"tasksCompleted", static_cast<std::int64_t>(completions.size())},
                   {"tasksCompletedByHumans", by_humans},
                   {"actionsApplied", actions},
                   {"runs", runs},
                   {"failedRuns", failed_runs},
                   {"openTasks", open_tasks},
                   {"series", series},
                   {"agents", agent_rows},
                   {"recentCompletions", recent}};
    if (with_money) {
      answer["costUsdRange"] = usd_value(cost_range);
      answer["costUsdMonth"] = usd_value(cost_month);
    }
    return Response::json_body(answer);
  });
}

}  // namespace brindlow::server
