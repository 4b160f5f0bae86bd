/*
 * Gives the demo team a past: reporting lines, thirty days of bot runs with their spend, finished
 * cards and an approval to decide. People and bots are looked up by handle among the rows seeded
 * earlier, and the dates of runs and cards are counted back from one clock reading. Everything is
 * written in one transaction with a marker row that makes later calls return at once. If the team,
 * one of the three people or the helper is missing, it returns without the marker and can be tried
 * again.
 */
#include "server/app/demo_insights.hpp"

#include <map>

#include "server/app/approval_bot.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

void seed_demo_insights(Services& s, std::ostream& out) {
  if (s.db.count("SELECT COUNT(*) FROM settings WHERE key = 'demo_seeded_insights'") > 0) return;
  auto team = s.workspaces.find_by_handle("demo");
  if (!team) return;
  std::map<std::string, std::string> people;  // handle → member id
  for (const auto& h : s.workspaces.humans(team->id)) people[h.handle] = h.member_id;
  std::map<std::string, Agent> bots;  // handle → agent
  for (auto& a : s.workspaces.agents(team->id))
    if (!a.unlinked_at) bots.emplace(a.handle, std::move(a));
  // The lookups below rely on this check: people["ben"] would otherwise insert an empty id and
  // store it as a manager, and bots.at("helper") would throw.
  if (!people.contains("ada") || !people.contains("ben") || !people.contains("chloe") ||
      !bots.contains("helper"))
    return;
  const auto& helper = bots.at("helper");

  constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
  constexpr std::int64_t kHour = 60LL * 60 * 1000;
  auto now = now_ms();
  auto tx = s.db.transaction();

  // Ben and Chloe report to Ada; the helper bot to Ben.
  auto line = [&](const std::string& member, const std::string& manager) {
    s.db.exec("UPDATE members SET reports_to = ? WHERE id = ?", {manager, member});
  };
  line(people["ben"], people["ada"]);
  line(people["chloe"], people["ada"]);
  line(helper.member_id, people["ben"]);

  // A month of runs, one a day per bot (the agent page lists the last 50), every seventh one failing,
  // each paid when it succeeded.
  for (const auto& [handle, bot] : bots) {
    // An agent without a platform bot gets no history.
    if (!bot.platform_bot_id) continue;
    std::int64_t price = handle == "helper" ? 2'000 : 10'000;
    for (int day = 29; day >= 0; --day) {
      // Three hours back, so that even the run of day 0 has started and finished before now.
      auto at = now - day * kDay - 3 * kHour;
      // Hits days 3, 10, 17 and 24, so 4 of the 30 runs fail. The helper's 26 paid runs at 2'000
      // add up to 52'000 micros.
      bool failed = day % 7 == 3;
      auto run_id = random_id("run_");
      s.db.exec(
          "INSERT INTO agent_runs (id, workspace_id, agent_id, conversation_id, trigger, status, "
          "errors_json, "
          "started_at, finished_at, trace_json, summary, cost_micros) "
          "VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?)",
          {run_id, team->id, bot.id, day % 3 == 0 ? "dm" : "mention", failed ? "failed" : "ok",
           failed ? R"(["platform rejected: timeout"])" : "[]", at, at + 4000,
           failed ? R"(["read message","stopped"])" : R"(["read message","drafted reply","posted"])",
           failed ? "platform rejected: timeout" : "Answered in the conversation.", failed ? 0 : price});
      // A failed run has cost 0 and no spend row, which keeps the sums of both tables equal.
      if (!failed)
        s.db.exec(
            "INSERT INTO agent_spend (id, workspace_id, agent_id, run_id, micros, at) VALUES (?, ?, ?, ?, ?, "
            "?)",
            {random_id("sp_"), team->id, bot.id, run_id, price, at + 4000});
    }
  }

  // Cards finished earlier in the month, by the bots and by a person.
  struct Finished {
    const char* title;
    std::string by;
    int days_ago;
  };
  std::vector<Finished> finished = {{"Tag last month's support tickets", helper.member_id, 11},
                                    {"Summarise the roadmap survey", helper.member_id, 19},
                                    {"Draft the pricing FAQ", helper.member_id, 26},
                                    {"Book the launch venue", people["chloe"], 9}};
  // Scout is not among the required handles above, so its card is added only when it is there.
  if (bots.contains("scout"))
    finished.push_back({"Scan competitors' changelogs", bots.at("scout").member_id, 15});
  for (const auto& f : finished) {
    auto t = s.tasks.create(team->id, f.title, "done", {f.by}, std::nullopt, people["ada"]);
    // The card is created with no date given, so the update moves it into the past: with days_ago
    // 11 it was created 13 days ago and completed 11 days ago.
    auto at = now - f.days_ago * kDay;
    s.db.exec(
        "UPDATE tasks SET created_at = ?, updated_at = ?, completed_at = ?, completed_by = ?, progress = 100 "
        "WHERE id = ?",
        {at - 2 * kDay, at, at, f.by, t.id});
  }

  // A credential request: people may only turn it down.
  auto a = s.approvals.create(team->id, helper.id, "ops", "Rotate the production API key",
                              R"({"service":"payments","environment":"production"})", now + kDay);
  announce_approval(s, a);
  s.db.exec("INSERT INTO settings (key, value) VALUES ('demo_seeded_insights', '1')");
  tx.commit();
  out << "[demo] reporting lines, a month of bot runs and spend, and a credential approval" << std::endl;
}

}  // namespace brindlow::server
