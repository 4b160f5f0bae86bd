/*
 * Fills a data directory with a demo workspace and runs the bots that answer in it. The team and
 * bot seeding steps each look for a marker row in settings and skip themselves when it is there,
 * so a restart adds nothing twice. At run time an observer on posted messages wakes agents and
 * sets one timer per reply, while a sweep every second picks up replies that stayed overdue. Both
 * routes end in answer_pending with the stored run id.
 */
#include "server/app/demo.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <iostream>

#include "server/app/agent_activity.hpp"
#include "server/app/bot_engine.hpp"
#include "server/app/bot_links.hpp"
#include "server/app/demo_insights.hpp"
#include "server/app/task_bot.hpp"
#include "server/app/validate.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

// The flag is cleared on all workspaces first, so at most one is public afterwards and one opened
// under an earlier setting is closed again. An unknown handle leaves none public and is only
// logged.
void apply_public_workspace(Services& s) {
  s.db.exec("UPDATE workspaces SET public_view = 0");
  if (auto ws = s.workspaces.find_by_handle(s.settings.public_workspace)) {
    s.workspaces.set_public_view(ws->id, true);
  } else {
    std::cerr << "[server] --public-workspace: no workspace with that handle yet\n";
  }
}

namespace {

void seed_demo_team(Services& s, std::ostream& out) {
  if (s.db.count("SELECT COUNT(*) FROM settings WHERE key = 'demo_seeded'") > 0) {
    out << "[demo] demo workspace already seeded (passwords were printed when it was created)" << std::endl;
    return;
  }
  struct Person {
    const char* email;
    const char* name;
    const char* handle;
    const char* role;
  };
  // Order matters: the first entry creates the workspace and becomes operator, and the code below
  // picks people by position, so members[0] is Ada, members[1] Ben and members[2] Chloe.
  const Person people[] = {{"ada@demo.brindlow.test", "Ada Lovelace", "ada", "admin"},
                           {"ben@demo.brindlow.test", "Ben Okafor", "ben", "member"},
                           {"chloe@demo.brindlow.test", "Chloe Martin", "chloe", "member"}};
  // Holds the plain passwords until the printout at the end. The accounts get only the hash, so a
  // later start cannot show them again.
  std::vector<std::pair<std::string, std::string>> printed;
  auto tx = s.db.transaction();
  std::vector<std::string> members;
  std::string workspace_id;
  for (const auto& p : people) {
    // Fresh random passwords per data directory: nothing guessable ships with the server.
    auto password = random_token(9);
    auto user = s.accounts.create_user(p.email, p.name, p.handle, hash_password(password), true);
    // True on the first pass only: the workspace needs an owner's id, so Ada's account has to
    // exist before it.
    if (workspace_id.empty()) {
      auto ws = s.workspaces.create("Demo Team", "demo", user.id);
      workspace_id = ws.id;
      s.accounts.set_operator(user.id, true);
    }
    members.push_back(s.workspaces.add_user(workspace_id, user.id, p.role));
    s.accounts.set_current_workspace(user.id, workspace_id);
    printed.emplace_back(p.email, password);
  }
  auto bot = s.workspaces.create_agent(workspace_id, "Helper", "helper", "Demo assistant",
                                       "Answers when mentioned. Built into the stand-in server.", true);
  // The bot joins #general but not #random, which is created with the three people alone.
  auto everyone = members;
  everyone.push_back(bot.member_id);
  auto general =
      s.conversations.create_channel(workspace_id, "general", "Team-wide announcements", false, everyone);
  auto random = s.conversations.create_channel(workspace_id, "random", "Anything goes", false, members);
  auto dm = s.conversations.create_dm(workspace_id, {members[0], members[1]});
  auto bot_dm = s.conversations.create_dm(workspace_id, {members[0], bot.member_id});
  tx.commit();

  // Goes through post_message instead of inserting rows, so seeded messages get search entries,
  // events and notifications like real ones. Ben's "@chloe count me in", for example, files a
  // mention for Chloe.
  auto say = [&](const Conversation& c, const std::string& member, const std::string& text) {
    NewMessage m;
    m.conversation_id = c.id;
    m.member_id = member;
    m.body_md = text;
    return post_message(s, c, m);
  };
  say(general, members[0], "Welcome to the **Demo Team**! This workspace is seeded by the stand-in server.");
  say(general, members[1], "Morning all. The release notes draft is in the board.");
  say(general, bot.member_id,
      "Hi, I'm @helper. Mention me in a channel or write to me directly and I'll answer.");
  say(random, members[2], "Anyone up for lunch at noon?");
  say(random, members[1], "@chloe count me in");
  say(dm, members[1], "Ada, can you review the onboarding copy today?");
  say(dm, members[0], "Yes, after the standup.");
  say(bot_dm, members[0], "Hello helper");
  say(bot_dm, bot.member_id, "Hello @ada! Ask me anything; I'm a demo bot, so expect short answers.");
  auto notes = s.tasks.create(workspace_id, "Draft the release notes", "in_progress", {members[1]},
                              std::nullopt, members[1]);
  s.tasks.set_verification(notes.id, R"({"verdict":"fail","score":0.42,)"
                                     R"("rationale":"Two sections still quote last quarter's figures."})");
  s.tasks.create(workspace_id, "Review onboarding copy", "backlog", {members[0]}, std::nullopt, members[1]);
  s.tasks.create(workspace_id, "Summarise customer feedback", "review", {bot.member_id}, std::nullopt,
                 members[0]);
  // Something for the needs-you inbox from the first start.
  s.approvals.create(workspace_id, bot.id, "release", "Publish the release notes to the public changelog",
                     R"({"target":"changelog","draft":"release-notes.md"})", now_ms() + 24 * 60 * 60 * 1000);
  s.db.exec("INSERT INTO settings (key, value) VALUES ('demo_seeded', '1')");

  out << "[demo] seeded workspace \"Demo Team\" (@demo). Sign in with (shown only now):" << '\n';
  for (const auto& [email, password] : printed) out << "[demo]   " << email << "  " << password << '\n';
  out << "[demo] the bot @helper answers when mentioned; mail goes to /api/dev/outbox" << std::endl;
}

// Ada's bot workspace "Demo Lab": @helper becomes her bot there, beside Scout (linked, follows its threads)
// and Drafter (not linked yet). It has its own key, so data directories seeded before it gain it too.
void seed_demo_bots(Services& s, std::ostream& out) {
  if (s.db.count("SELECT COUNT(*) FROM settings WHERE key = 'demo_seeded_work'") > 0) return;
  auto team = s.workspaces.find_by_handle("demo");
  auto ada = s.accounts.find_by_email("ada@demo.brindlow.test");
  // Leaves without writing the marker, so a later start tries again once both the team and Ada
  // exist.
  if (!team || !ada) return;
  auto tx = s.db.transaction();
  std::string lab_name = "Demo Lab";
  // Tries "Demo Lab", then "Demo Lab 2", "Demo Lab 3" and so on until Ada has no workspace of that
  // name.
  for (int n = 2; s.platform.name_taken(ada->id, lab_name); ++n) lab_name = "Demo Lab " + std::to_string(n);
  auto lab = s.platform.create_workspace(ada->id, lab_name, WorkspaceSpec{1, 4096, 10, 10}, "eco");
  s.db.exec("UPDATE platform_workspaces SET state = 'running' WHERE id = ?", {lab.id});
  auto helper_bot = s.platform.create_bot(lab, "Helper", "flow");
  auto scout_bot = s.platform.create_bot(lab, "Scout", "logic");
  s.platform.create_bot(lab, "Drafter", "flow");

  constexpr std::int64_t kDemoBudgetMicros = 10'000'000;
  // Helper already has an agent row, so it is updated in place and keeps the member id its
  // messages carry. One that is linked already keeps its owner, budget and settings.
  for (const auto& agent : s.workspaces.agents(team->id)) {
    if (agent.handle != "helper" || agent.platform_bot_id) continue;
    s.db.exec(
        "UPDATE agents SET platform_bot_id = ?, owner_user_id = ?, listen = 'mention', budget_micros = ?, "
        "config_json = ?, linked_at = ? WHERE id = ?",
        {helper_bot.id, ada->id, kDemoBudgetMicros, R"({"dmPolicy":"team"})", now_ms(), agent.id});
  }
  auto scout = s.workspaces.link_bot(
      team->id,
      BotLink{scout_bot.id, ada->id, "Scout", "thread", kDemoBudgetMicros, R"({"dmPolicy":"owner"})"},
      std::nullopt);
  join_team_channel(s, team->id, scout.member_id);
  // Written inside the transaction, so the marker and the bots it stands for are stored together
  // or not at all.
  s.db.exec("INSERT INTO settings (key, value) VALUES ('demo_seeded_work', '1')");
  tx.commit();
  out << "[demo] Ada's bot workspace \"" << lab_name << "\" runs @helper, @" << scout.handle
      << " and an unlinked Drafter" << std::endl;
}

}  // namespace

// The bots must be seeded before the insights: those write runs only for agents with a
// platform_bot_id and set their marker even when there were none, so in the other order the
// helper's history would stay empty.
void seed_demo(Services& s, std::ostream& out) {
  seed_demo_team(s, out);
  seed_demo_bots(s, out);
  seed_demo_work(s, out);
  seed_demo_insights(s, out);
}

namespace {

// A node that took a message posts the bot's reply when it is due; when that node is gone, the others
// notice the reply overdue by this much and post it themselves.
constexpr std::int64_t kTakeOverAfterMs = 5000;
constexpr auto kSweepEvery = std::chrono::seconds(1);

// Runs one pass at once, then arms the timer for the next. The handler holds the shared pointer,
// which keeps the timer alive between passes; s is held by reference and must outlive the
// executor's work.
void sweep_overdue_replies(Services& s, std::shared_ptr<boost::asio::steady_timer> timer) {
  try {
    // The cutoff lies in the past to give the node that took the message the first chance: at
    // 20'000 ms this asks for replies that were due by 15'000.
    for (const auto& run_id : s.agent_runs.overdue_replies(now_ms() - kTakeOverAfterMs))
      answer_pending(s, run_id, kReplyGiveUpAfterMs);
  } catch (const std::exception& e) {
    std::cerr << "[server] overdue bot replies: " << e.what() << '\n';
  }
  // Placed after the try block so that a failed pass still arms the next one. A reply that throws
  // ends its pass, and those behind it wait for another. A cancelled wait ends the chain.
  timer->expires_after(kSweepEvery);
  timer->async_wait([&s, timer](const boost::system::error_code& ec) {
    if (!ec) sweep_overdue_replies(s, timer);
  });
}

}  // namespace

// Call it once per Services: a second call would add another observer and another sweep.
void install_demo_bot(Services& s) {
  start_agent_activity(s);
  install_task_bot(s);
  s.message_observers.push_back([&s](const Message& m, const Conversation& c) {
    for (const auto& run : wake_agents(s, m, c)) {
      // The handler shares ownership of the timer. Without that it would be destroyed at the end
      // of this iteration, which cancels the wait.
      auto timer =
          std::make_shared<boost::asio::steady_timer>(s.executor, std::chrono::milliseconds(run.delay_ms));
      // Takes the run id by value because the message, the conversation and the loop variable are
      // gone when the timer fires.
      timer->async_wait([&s, timer, run_id = run.run_id](const boost::system::error_code& ec) {
        if (ec) return;
        try {
          answer_pending(s, run_id, kReplyGiveUpAfterMs);
        } catch (const std::exception& e) {
          std::cerr << "[server] bot reply failed: " << e.what() << '\n';
        }
      });
    }
  });
  // The first pass runs right here, so replies left overdue by an earlier process are picked up at
  // start.
  sweep_overdue_replies(s, std::make_shared<boost::asio::steady_timer>(s.executor));
}

}  // namespace brindlow::server
