/*
 * Lets engine-answered bots work on task cards, and turns some chat messages into cards or plans.
 * A comment that mentions a bot reaches take_comment through an observer, which checks the budget,
 * stores a pending run and starts a timer that has the run answered by its id. work_on_card_turn
 * rebuilds the question from the stored JSON, and work_on_card changes the card and comments on
 * it. Chat messages go through work_reply instead, and seed_demo_work fills the demo board once.
 * Observers and timers hold Services by reference, so it has to outlive them.
 */
#include "server/app/task_bot.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <iostream>

#include "server/app/agent_activity.hpp"
#include "server/app/bot_engine.hpp"
#include "server/app/task_changes.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::size_t kMaxTitle = 200;
// Searched for in lowercased text, so this phrase has to stay in lower case.
constexpr const char* kPlanRequest = "suggest three small tasks";

// Finds word only where no letter or digit touches it: "done" matches in "done!" but not in
// "abandoned". After a miss the search resumes one character further on. Case has to match, so the
// callers lowercase the text first.
bool has_word(const std::string& text, const std::string& word) {
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    // The cast matters for UTF-8 text: std::isalnum is undefined for negative values, which a
    // plain char can hold.
    bool left = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
    auto end = at + word.size();
    bool right = end >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    if (left && right) return true;
  }
  return false;
}

// Engine-answered agents only: the built-in bot, or one linked to a bot that still exists.
bool engine_answered(Services& s, const Agent& agent) {
  // Unlinking overrides everything else. A linked agent is then judged by its bot alone, and the
  // builtin flag counts only for agents without a link.
  if (agent.unlinked_at) return false;
  if (agent.platform_bot_id) return s.platform.bot(*agent.platform_bot_id).has_value();
  return agent.builtin;
}

void publish_status(Services& s, const std::string& workspace_id, const std::string& member_id,
                    const char* status) {
  s.hub.publish(EventScope{workspace_id, "", {}, false, false},
                {{"type", "presence.update"}, {"memberId", member_id}, {"status", status}});
}

// Who owns the files a bot writes: its owner, else the person who asked.
std::string file_owner(Services& s, const Agent& agent, const std::string& asker_member_id) {
  // The result is empty when the bot has no owner and the asker is gone or has no user. Callers
  // have to handle that before storing a file.
  if (agent.owner_user_id) return *agent.owner_user_id;
  auto asker = s.workspaces.member(asker_member_id);
  return asker && asker->user_id ? *asker->user_id : std::string();
}

// One turn on a card. Returns the run's errors (none: it succeeded).
std::vector<std::string> work_on_card(Services& s, const Agent& agent, const TaskComment& asked, Task t) {
  auto text = ascii_lower(asked.body_md);
  auto who = member_label(s, asked.member_id);
  auto hello = who.handle.empty() ? std::string("Hi!") : "Hi @" + who.handle + "!";
  // Tested before "start", so a comment holding both words is treated as a request to finish.
  if (has_word(text, "done")) {
    // The gate passes nothing without evidence: "done" with the work withheld fails the run.
    bool withheld =
        text.find("no deliverable") != std::string::npos || text.find("no file") != std::string::npos;
    if (withheld) {
      add_task_comment(
          s, t, agent.member_id,
          "I can't mark this done without a deliverable: nothing was filed, so it stays where it is.");
      return {"done_requires_evidence"};
    }
    auto owner = file_owner(s, agent, asked.member_id);
    // With nobody to own the file, the run fails before the card is touched, and no comment is
    // posted.
    if (owner.empty()) return {"done_requires_evidence"};
    // The first ten characters of an ISO 8601 time are the date, as in 2025-01-31.
    std::string summary = "# " + t.title + "\n\nDone by @" + agent.handle + " on " +
                          iso8601(now_ms()).substr(0, 10) +
                          ".\n\n- Read the card and its comments\n- Did the work\n- Filed this summary\n";
    // The file is stored first because the artifact row needs its key. The name is the same on
    // each turn, so the reply tells repeated filings apart by version, shown from 2 upwards.
    auto up = store_generated_file(s, t.workspace_id, owner, "summary.md", "text/markdown", summary);
    auto art = s.tasks.add_artifact(t.id, up.key, up.name, agent.member_id);
    // Progress and status are both applied to t before the one save that follows.
    apply_progress(s, t, 100, agent.member_id);
    apply_status(s, t, "review", agent.member_id);
    s.tasks.save(t);
    // The verdict is a constant, not the result of an inspection. It is reached only after the
    // artifact above has been added.
    s.tasks.set_verification(
        t.id, R"({"verdict":"pass","score":0.92,"rationale":"A deliverable is filed and the card's )"
              R"(checks are met."})");
    announce_task_changed(s, t.workspace_id, t.id);
    // Read again so that the comment works with the card as it now stands in the store. If the
    // card has vanished meanwhile, the local copy serves.
    auto fresh = s.tasks.find(t.id).value_or(t);
    add_task_comment(
        s, fresh, agent.member_id,
        hello + " Done — I filed `summary.md`" +
            (art.version > 1 ? " (version " + std::to_string(art.version) + ")" : std::string()) +
            " and moved the card to Review.");
    return {};
  }
  if (has_word(text, "start")) {
    apply_progress(s, t, 50, agent.member_id);
    apply_status(s, t, "in_progress", agent.member_id);
    s.tasks.save(t);
    announce_task(s, "task.updated", t);
    add_task_comment(s, t, agent.member_id, hello + " On it — the card is in progress.");
    return {};
  }
  add_task_comment(
      s, t, agent.member_id,
      hello + " I'm " + agent.name + ". Say \"start\" and I'll take this card, or \"done\" to file my work.");
  return {};
}

// Only "team" and "agent" are told apart; any other limit is reported as an empty wallet.
std::string paused_on_card(const std::string& limit) {
  if (limit == "team")
    return "I'm paused: the team's monthly agent budget is used up, so I can't take this card.";
  if (limit == "agent") return "I'm paused: my monthly budget is used up, so I can't take this card.";
  return "I'm paused: my owner's wallet is empty, so I can't take this card.";
}

// A card turn is a run like a chat turn: priced by the bot's model, paid by its owner when its work is
// done, and stored with what it owes, so a restart or another node finishes it.
void take_comment(Services& s, const TaskComment& comment, const Task& task) {
  auto author = s.workspaces.member(comment.member_id);
  if (!author || author->kind == "agent") return;  // bots never wake bots from a card
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an array, so
  // the comment is passed over quietly.
  auto mentions = json::parse(comment.mentions_json, nullptr, false);
  if (!mentions.is_array()) return;
  for (const auto& m : mentions) {
    if (!m.is_string()) continue;
    auto agent = s.workspaces.agent_by_member(m.get<std::string>());
    // Mentions of people, of agents from another workspace and of agents the engine does not
    // answer for are skipped. Each agent that remains gets a run of its own.
    if (!agent || agent->workspace_id != task.workspace_id || !engine_answered(s, *agent)) continue;
    std::int64_t price = 0;
    std::int64_t wake_ms = 0;
    std::optional<std::string> payer;
    std::optional<std::string> refused;
    // Only a linked bot has a price and a payer; the built-in one runs at price 0. A suspended
    // home workspace does not end the turn here: the refusal is stored with the run, so it shows
    // up as that run's error.
    if (agent->platform_bot_id) {
      auto bot = s.platform.bot(*agent->platform_bot_id);
      auto home = bot ? s.platform.workspace(bot->workspace_id) : std::nullopt;
      if (!bot || !home) continue;
      price = agent_turn_micros(s, *agent);
      payer = bot->owner_user_id;
      if (home->plan == "suspended")
        refused = "platform rejected: workspace_inactive";
      else
        wake_ms = s.platform.wake(*home);
    }
    // Checked before a run exists, so a paused bot leaves a comment on the card but no run, and
    // the other mentioned bots still get their turn.
    if (auto limit = budget_stop(s, *agent, price)) {
      add_task_comment(s, task, agent->member_id, paused_on_card(*limit));
      continue;
    }
    // A later process has only this JSON to work from. work_on_card_turn reads taskId, askedBy and
    // askedMd back by these exact names, so both places have to change together.
    json reply = {{"agentMemberId", agent->member_id},
                  {"taskId", task.id},
                  {"askedBy", comment.member_id},
                  {"askedMd", comment.body_md},
                  {"priceMicros", price}};
    if (payer) reply["payerUserId"] = *payer;
    if (refused) reply["error"] = *refused;
    // A refusal is due at once. Otherwise the working time and the wake-up time add up: 600 ms and
    // 3000 ms give 3600 ms.
    auto delay_ms = refused ? 0 : s.settings.bot_reply_ms + wake_ms;
    std::string run_id;
    {
      // The run and its pending reply are committed together, so a crash cannot leave a run
      // without the reply it owes. The timer starts after the commit because its handler looks the
      // run up by id.
      auto tx = s.db.transaction();
      // Not in a conversation: the run's pill shows wherever the team looks.
      auto run = begin_agent_run(s, *agent, std::nullopt, "mention");
      s.agent_runs.set_pending_reply(run.id, now_ms() + delay_ms, reply.dump());
      tx.commit();
      run_id = run.id;
    }
    publish_status(s, task.workspace_id, agent->member_id, "working");
    auto timer = std::make_shared<boost::asio::steady_timer>(s.executor, std::chrono::milliseconds(delay_ms));
    // The handler holds the shared pointer to its own timer. Without that the timer would be
    // destroyed when this iteration ends, which cancels the wait.
    timer->async_wait([&s, timer, run_id](const boost::system::error_code& ec) {
      // An error means that the wait was cancelled. The pending reply is already stored, so
      // dropping this callback does not lose it.
      if (ec) return;
      // An exception leaving the handler would escape into whichever thread runs the executor, so
      // it is logged here instead.
      try {
        answer_pending(s, run_id, kReplyGiveUpAfterMs);
      } catch (const std::exception& e) {
        std::cerr << "[server] bot work on a card failed: " << e.what() << '\n';
      }
    });
  }
}

std::string plan_reply(const std::string& body) {
  std::string goal = "this goal";
  if (auto at = body.find("Goal: "); at != std::string::npos) {
    // The goal runs to the end of its line, and 6 is the length of "Goal: ". For "Goal: Ship it"
    // with a line break at 13, the length is 13 - 0 - 6 = 7, which is "Ship it". Without a line
    // break the rest of the text is taken.
    auto end = body.find('\n', at);
    goal = "\"" +
           shortened(body.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6), 120) +
           "\"";
  }
  return "Here is a plan for " + goal +
         ":\n\n1. Write down what done looks like — check: the team agrees on one sentence.\n"
         "2. Build the smallest version that shows it — check: someone outside the team tries it.\n"
         "3. Share the result and collect feedback — check: three people answered.\n\n"
         "Tell me which ones to track and I'll put them on the Board.";
}

}  // namespace

// The card is looked up within the agent's own workspace, and one deleted since the question was
// asked ends the run with "task_gone". Only the two comment fields that work_on_card reads are
// filled in.
std::vector<std::string> work_on_card_turn(Services& s, const Agent& agent, const json& reply) {
  auto task = s.tasks.find_in(agent.workspace_id, reply.value("taskId", std::string()));
  if (!task) return {"task_gone"};
  TaskComment asked;
  asked.member_id = reply.value("askedBy", std::string());
  asked.body_md = reply.value("askedMd", std::string());
  return work_on_card(s, agent, asked, *task);
}

// Each call adds another observer, so calling this twice for the same Services would start two
// runs per mention.
void install_task_bot(Services& s) {
  s.task_comment_observers.push_back(
      [&s](const TaskComment& comment, const Task& task) { take_comment(s, comment, task); });
}

// An empty result means that the message asked for neither a card nor a plan, or that its title
// was blank, and the caller has to answer in another way.
std::optional<std::string> work_reply(Services& s, const Agent& agent, const Message& m) {
  auto text = trim(m.body_md);
  // "task: <title>" anywhere after the mention files a card for the bot.
  auto low = ascii_lower(text);
  // The position comes from the lowercased copy but cuts the original text, so the title keeps its
  // capitals. This relies on ascii_lower keeping the length unchanged.
  if (auto at = low.find("task:"); at != std::string::npos) {
    // Five is the length of "task:". Trimming comes before the cut at the line break, so a title
    // may start on the next line: "task: Fix login" followed by more lines gives "Fix login".
    auto title = shortened(trim(text.substr(at + 5)), kMaxTitle);
    if (auto nl = title.find('\n'); nl != std::string::npos) title = trim(title.substr(0, nl));
    if (title.empty()) return std::nullopt;
    auto tx = s.db.transaction();
    // The bot is the assignee, and the message's author is recorded as the one who created the
    // card.
    auto t =
        s.tasks.create(agent.workspace_id, title, "backlog", {agent.member_id}, std::nullopt, m.member_id);
    s.tasks.add_activity(t.id, "created", "{}", agent.member_id);
    announce_task(s, "task.new", t);
    tx.commit();
    return "Filed " + t.id +
           " and assigned it to me. Mention me on the card with \"start\" when it should begin.";
  }
  if (low.find(kPlanRequest) != std::string::npos) return plan_reply(text);
  return std::nullopt;
}

// Safe to call on each start: the settings row written at the end stops a second seeding. The
// early returns below write no such row, so a later call tries again once the team and its members
// exist.
void seed_demo_work(Services& s, std::ostream& out) {
  if (s.db.count("SELECT COUNT(*) FROM settings WHERE key = 'demo_seeded_board'") > 0) return;
  auto team = s.workspaces.find_by_handle("demo");
  if (!team) return;
  std::string ada, ben, chloe, helper;
  std::string ada_user;
  for (const auto& h : s.workspaces.humans(team->id)) {
    if (h.handle == "ada") {
      ada = h.member_id;
      ada_user = h.user_id;
    }
    if (h.handle == "ben") ben = h.member_id;
    if (h.handle == "chloe") chloe = h.member_id;
  }
  for (const auto& a : s.workspaces.agents(team->id))
    if (a.handle == "helper") helper = a.member_id;
  if (ada.empty() || ben.empty() || chloe.empty() || helper.empty()) return;

  constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
  auto now = now_ms();
  // One transaction covers the board's rows and the marker, so a failure halfway leaves neither
  // and the next call can start over.
  auto tx = s.db.transaction();
  auto project = s.goals.create(team->id, "Q3 launch", std::string("Everything the autumn release needs."),
                                "project", "in_progress", std::nullopt, ada);
  auto goal = s.goals.create(team->id, "Ship the new onboarding",
                             std::string("New teams reach their first message in two minutes."), "goal",
                             "in_progress", project.id, ada);
  // Creates a card and, for a positive age, moves its times back with direct updates. An age of 15
  // gives a card last updated 15 days ago and created 16 days ago, with its first activity at the
  // creation time.
  auto card = [&](const std::string& title, const std::string& status, const std::vector<std::string>& who,
                  const std::optional<std::string>& goal_id, std::int64_t age_days) {
    auto t = s.tasks.create(team->id, title, status, who, std::nullopt, ada);
    s.tasks.add_activity(t.id, "created", "{}", ada);
    t.goal_id = goal_id;
    s.tasks.save(t);
    if (age_days > 0) {
      auto at = now - age_days * kDay;
      s.db.exec("UPDATE tasks SET created_at = ?, updated_at = ? WHERE id = ?", {at - kDay, at, t.id});
      s.db.exec("UPDATE task_activity SET ts = ? WHERE task_id = ?", {at - kDay, t.id});
      t.updated_at = at;
    }
    return t;
  };
  // Three cards done by @helper on different days, five still open: 3 of 8.
  for (int i = 0; i < 3; ++i) {
    const char* titles[] = {"Draft the welcome checklist", "Write the first-run tips",
                            "Collect sign-up drop-off numbers"};
    auto t = card(titles[i], "done", {helper}, goal.id, 0);
    // For i = 0, 1 and 2 the cards were completed 2, 4 and 6 days ago.
    auto done_at = now - (i + 1) * 2 * kDay;
    s.db.exec(
        "UPDATE tasks SET completed_at = ?, completed_by = ?, updated_at = ?, progress = 100 WHERE id = ?",
        {done_at, helper, done_at, t.id});
  }
  auto design = card("Design the empty states", "in_progress", {chloe}, goal.id, 0);
  auto copy = card("Draft the onboarding emails", "in_progress", {ben, helper}, goal.id, 0);
  auto invite = card("Invite flow for guests", "backlog", {ben}, goal.id, 0);
  card("Measure time to first message", "backlog", {}, goal.id, 0);
  card("Record a two-minute tour", "blocked", {ada}, goal.id, 0);

  design.labels_json = R"(["design","ux"])";
  // The integer division drops the time of day, so the due date is midnight UTC five days ahead.
  // The invite card below gets yesterday's midnight and is therefore overdue.
  design.due_at = (now / kDay + 5) * kDay;
  design.progress = 40;
  s.tasks.save(design);
  invite.labels_json = R"(["backend"])";
  invite.due_at = (now / kDay - 1) * kDay;
  s.tasks.save(invite);
  s.tasks.add_comment(team->id, design.id, chloe,
                      "First sketches are in Figma; the empty board is the hard one.", {});
  s.tasks.add_comment(team->id, design.id, ben,
                      "Looks great. Can @helper check the copy once they are final?", {helper});
  s.tasks.add_link(invite.id, design.id, "blocked_by", ada);
  auto sub = s.tasks.create(team->id, "Empty board illustration", "backlog", {chloe}, design.id, chloe);
  s.tasks.add_activity(sub.id, "created", "{}", chloe);
  // The stored file belongs to a user id, here ada's, while the artifact added below is credited
  // to the helper's member id.
  auto up =
      store_generated_file(s, team->id, ada_user, "onboarding-emails.md", "text/markdown",
                           "# Onboarding emails\n\n1. Welcome\n2. Your first channel\n3. Meet your bot\n");
  s.tasks.add_artifact(copy.id, up.key, up.name, helper);

  // A goal nobody has touched for over two weeks.
  auto parked = s.goals.create(team->id, "Refresh the help center", std::nullopt, "goal", "in_progress",
                               std::nullopt, ben);
  // Moved back by direct update, 20 days for the goal and 15 for its two cards, so both lie beyond
  // the two weeks.
  s.db.exec("UPDATE goals SET created_at = ?, updated_at = ?, status_changed_at = ? WHERE id = ?",
            {now - 20 * kDay, now - 20 * kDay, now - 20 * kDay, parked.id});
  card("Audit the top 20 articles", "in_progress", {ben}, parked.id, 15);
  card("Retire outdated screenshots", "backlog", {chloe}, parked.id, 15);

  // Written inside the same transaction, so the marker exists only if the whole board does.
  s.db.exec("INSERT INTO settings (key, value) VALUES ('demo_seeded_board', '1')");
  tx.commit();
  out << "[demo] the board holds project \"Q3 launch\" with its goal and cards, and a parked goal"
      << std::endl;
}

}  // namespace brindlow::server
