#include "server/app/demo.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <iostream>

#include "server/app/agent_activity.hpp"
#include "server/app/bot_links.hpp"
#include "server/app/task_bot.hpp"
#include "server/app/validate.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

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
  const Person people[] = {{"ada@demo.brindlow.test", "Ada Lovelace", "ada", "admin"},
                           {"ben@demo.brindlow.test", "Ben Okafor", "ben", "member"},
                           {"chloe@demo.brindlow.test", "Chloe Martin", "chloe", "member"}};
  std::vector<std::pair<std::string, std::string>> printed;
  auto tx = s.db.transaction();
  std::vector<std::string> members;
  std::string workspace_id;
  for (const auto& p : people) {
    // Fresh random passwords per data directory: nothing guessable ships with the server.
    auto password = random_token(9);
    auto user = s.accounts.create_user(p.email, p.name, p.handle, hash_password(password), true);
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
  auto everyone = members;
  everyone.push_back(bot.member_id);
  auto general =
      s.conversations.create_channel(workspace_id, "general", "Team-wide announcements", false, everyone);
  auto random = s.conversations.create_channel(workspace_id, "random", "Anything goes", false, members);
  auto dm = s.conversations.create_dm(workspace_id, {members[0], members[1]});
  auto bot_dm = s.conversations.create_dm(workspace_id, {members[0], bot.member_id});
  tx.commit();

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
  if (!team || !ada) return;
  auto tx = s.db.transaction();
  std::string lab_name = "Demo Lab";
  for (int n = 2; s.platform.name_taken(ada->id, lab_name); ++n) lab_name = "Demo Lab " + std::to_string(n);
  auto lab = s.platform.create_workspace(ada->id, lab_name, WorkspaceSpec{1, 4096, 10, 10}, "eco");
  s.db.exec("UPDATE platform_workspaces SET state = 'running' WHERE id = ?", {lab.id});
  auto helper_bot = s.platform.create_bot(lab, "Helper", "flow");
  auto scout_bot = s.platform.create_bot(lab, "Scout", "logic");
  s.platform.create_bot(lab, "Drafter", "flow");

  constexpr std::int64_t kDemoBudgetMicros = 10'000'000;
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
  s.db.exec("INSERT INTO settings (key, value) VALUES ('demo_seeded_work', '1')");
  tx.commit();
  out << "[demo] Ada's bot workspace \"" << lab_name << "\" runs @helper, @" << scout.handle
      << " and an unlinked Drafter" << std::endl;
}

}  // namespace

void seed_demo(Services& s, std::ostream& out) {
  seed_demo_team(s, out);
  seed_demo_bots(s, out);
  seed_demo_work(s, out);
}

namespace {

// A node that took a message posts the bot's reply when it is due; when that node is gone, the others
// notice the reply overdue by this much and post it themselves.
constexpr std::int64_t kTakeOverAfterMs = 5000;
constexpr auto kSweepEvery = std::chrono::seconds(1);
// A reply this late (every node was down) would answer a conversation that has moved on: the run fails.
constexpr std::int64_t kGiveUpAfterMs = 2 * 60 * 1000;

std::string planned_failure_key(const std::string& workspace_id) {
  return "bot_fail_next:" + workspace_id;
}

// The development switch is kept in the database, so it holds whichever node takes the next message.
std::optional<std::string> take_planned_failure(Services& s, const std::string& workspace_id) {
  std::optional<std::string> error;
  s.db.query("DELETE FROM settings WHERE key = ? RETURNING value", {planned_failure_key(workspace_id)},
             [&](const Row& r) { error = r.text(0); });
  return error;
}

void publish_bot_status(Services& s, const std::string& workspace_id, const std::string& member_id,
                        const char* status) {
  s.hub.publish(EventScope{workspace_id, "", {}, false, false},
                {{"type", "presence.update"}, {"memberId", member_id}, {"status", status}});
}

// Takes a turn's price from the owner's wallet and books it as the agent's spend in the team.
bool charge_turn(Services& s, const Agent& agent, const std::string& run_id, const std::string& payer,
                 std::int64_t micros) {
  if (micros <= 0) return true;
  if (!s.platform.charge(payer, micros, "bot_turn", run_id)) return false;
  s.db.exec(
      "INSERT INTO agent_spend (id, workspace_id, agent_id, run_id, micros, at) VALUES (?, ?, ?, ?, ?, ?)",
      {random_id("sp_"), agent.workspace_id, agent.id, run_id, micros, now_ms()});
  return true;
}

// Posts the reply a run owes (or fails the run), once across all nodes: taking the reply, posting it and
// finishing the run are one transaction, so a node that loses the race or dies half-way changes nothing.
void answer_pending(Services& s, const std::string& run_id) {
  auto pending = s.agent_runs.pending_reply(run_id);
  if (!pending) return;  // answered already, here or on another node
  auto reply = json::parse(pending->reply_json);
  auto agent_member = reply.at("agentMemberId").get<std::string>();
  auto agent = s.workspaces.agent_by_member(agent_member);
  auto conversation = s.conversations.find(reply.at("conversationId").get<std::string>());

  std::vector<std::string> errors;
  if (reply.contains("error")) {
    errors.push_back(reply["error"].get<std::string>());
  } else if (now_ms() > pending->due_at + kGiveUpAfterMs) {
    errors.emplace_back("run interrupted: server_restart");
  } else if (!agent || !conversation) {
    errors.emplace_back("reply failed: conversation_gone");
  }
  auto finish = [&](const std::vector<std::string>& why) {
    if (agent) {
      finish_agent_run(s, *agent, pending->run, why);
    } else {
      s.agent_runs.finish(run_id, "failed", why);  // the bot was removed; nobody shows its runs
    }
  };
  try {
    auto tx = s.db.transaction();
    if (!s.agent_runs.take_pending_reply(run_id)) return;
    // The turn is paid with its reply: both or neither.
    if (errors.empty() && reply.contains("payerUserId") && agent)
      if (!charge_turn(s, *agent, run_id, reply["payerUserId"].get<std::string>(),
                       reply.value("priceMicros", std::int64_t{0})))
        errors.emplace_back("wallet_empty");
    if (errors.empty()) {
      NewMessage m;
      m.conversation_id = conversation->id;
      m.member_id = agent_member;
      if (reply.contains("parentId")) m.parent_id = reply["parentId"].get<std::string>();
      m.body_md = reply.at("bodyMd").get<std::string>();
      post_message(s, *conversation, m);
    }
    finish(errors);
    tx.commit();
  } catch (const std::exception& e) {
    std::cerr << "[server] bot reply failed: " << e.what() << '\n';
    try {
      auto tx = s.db.transaction();
      if (!s.agent_runs.take_pending_reply(run_id)) return;
      finish({std::string("reply failed: ") + e.what()});
      tx.commit();
    } catch (const std::exception&) {
    }
  }
  publish_bot_status(s, pending->run.workspace_id, agent_member, "idle");
}

void sweep_overdue_replies(Services& s, std::shared_ptr<boost::asio::steady_timer> timer) {
  try {
    for (const auto& run_id : s.agent_runs.overdue_replies(now_ms() - kTakeOverAfterMs))
      answer_pending(s, run_id);
  } catch (const std::exception& e) {
    std::cerr << "[server] overdue bot replies: " << e.what() << '\n';
  }
  timer->expires_after(kSweepEvery);
  timer->async_wait([&s, timer](const boost::system::error_code& ec) {
    if (!ec) sweep_overdue_replies(s, timer);
  });
}

// How much of the message a reply quotes.
constexpr std::size_t kQuotedChars = 200;

// A turn an agent takes on a message: why, who pays and how long its workspace needs to wake.
struct Turn {
  std::string trigger;  // "dm" or "mention"
  std::int64_t price_micros = 0;
  std::optional<std::string> payer;  // the bot's owner; none for a built-in bot nobody owns, which is free
  std::int64_t wake_ms = 0;
};

// Whether an agent answers a message. The checks run in this order, each ending the turn before it costs
// anything; every later rule about who may wake a bot (listen modes, DM policy, chain pauses, budgets)
// belongs in this list, in its place.
std::optional<Turn> plan_turn(Services& s, const Agent& agent, const Message& m, const Conversation& c,
                              const std::vector<std::string>& mentioned) {
  // 1. Engine-answered: the built-in bot, or an agent linked to a bot that still exists.
  if (agent.unlinked_at) return std::nullopt;
  std::optional<PlatformBot> bot;
  std::optional<BotWorkspace> home;
  if (agent.platform_bot_id) {
    bot = s.platform.bot(*agent.platform_bot_id);
    if (bot) home = s.platform.workspace(bot->workspace_id);
    if (!bot || !home) return std::nullopt;  // deleted on the platform: the link is stale
  } else if (!agent.builtin) {
    return std::nullopt;
  }

  // 2. Trigger: a direct message with the agent, or a mention where it may speak.
  Turn turn;
  bool is_mentioned = std::find(mentioned.begin(), mentioned.end(), agent.member_id) != mentioned.end();
  bool is_participant = s.conversations.is_member(c.id, agent.member_id);
  if (c.kind == "dm" && is_participant) {
    turn.trigger = "dm";
  } else if (c.kind == "channel" && is_mentioned && (is_participant || !c.is_private)) {
    turn.trigger = "mention";
  } else {
    return std::nullopt;
  }

  // 3. Author: people only; bots never wake bots here.
  auto author = s.workspaces.member(m.member_id);
  if (!author || author->kind == "agent") return std::nullopt;

  // 4. Wallet: the owner pays each turn, and the wallet never goes below zero.
  if (bot) {
    turn.price_micros = turn_micros(bot->model).value_or(0);
    turn.payer = bot->owner_user_id;
    if (s.platform.balance(*turn.payer) < turn.price_micros) return std::nullopt;
  }

  // 5. Workspace: a stopped one starts, and the reply waits for it.
  if (home) turn.wake_ms = s.platform.wake(*home);
  // A mention in a public channel it is not in brings the agent in first, so its reply is seen there.
  if (turn.trigger == "mention" && !is_participant) s.conversations.add_member(c.id, agent.member_id);
  return turn;
}

}  // namespace

void fail_next_bot_run(Services& s, const std::string& workspace_id, const std::string& error) {
  s.db.exec(
      "INSERT INTO settings (key, value) VALUES (?, ?) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      {planned_failure_key(workspace_id), error});
}

void install_demo_bot(Services& s) {
  start_agent_activity(s);
  install_task_bot(s);
  s.message_observers.push_back([&s](const Message& m, const Conversation& c) {
    auto mentioned = json::parse(m.mentions_json).get<std::vector<std::string>>();
    auto candidates = s.conversations.member_ids(c.id);
    for (const auto& id : mentioned)
      if (std::find(candidates.begin(), candidates.end(), id) == candidates.end()) candidates.push_back(id);
    for (const auto& member : candidates) {
      if (member == m.member_id) continue;
      auto agent = s.workspaces.agent_by_member(member);
      if (!agent) continue;
      auto turn = plan_turn(s, *agent, m, c, mentioned);
      if (!turn) continue;
      std::string handle;
      if (auto author = s.workspaces.member(m.member_id); author && author->user_id)
        if (auto u = s.accounts.find(*author->user_id)) handle = u->handle;
      bool direct = turn->trigger == "dm";

      // The run and the reply it owes are stored together, so the reply survives this node.
      json reply = {{"agentMemberId", member}, {"conversationId", c.id}, {"priceMicros", turn->price_micros}};
      if (turn->payer) reply["payerUserId"] = *turn->payer;
      auto parent = m.parent_id ? m.parent_id : (direct ? std::nullopt : std::optional<std::string>(m.id));
      if (parent) reply["parentId"] = *parent;
      reply["bodyMd"] = (handle.empty() ? std::string("Hi!") : "Hi @" + handle + "!") + " I'm " +
                        agent->name + ", a demo bot. You wrote: \"" + shortened(m.body_md, kQuotedChars) +
                        "\"";
      if (auto work = work_reply(s, *agent, m)) reply["bodyMd"] = *work;
      auto delay_ms = s.settings.bot_reply_ms + turn->wake_ms;
      auto tx = s.db.transaction();
      if (auto error = take_planned_failure(s, c.workspace_id)) reply["error"] = *error;
      auto run = begin_agent_run(s, *agent, c.id, turn->trigger);
      s.agent_runs.set_pending_reply(run.id, now_ms() + delay_ms, reply.dump());
      tx.commit();
      publish_bot_status(s, c.workspace_id, member, "working");

      auto timer =
          std::make_shared<boost::asio::steady_timer>(s.executor, std::chrono::milliseconds(delay_ms));
      timer->async_wait([&s, timer, run_id = run.id](const boost::system::error_code& ec) {
        if (ec) return;
        try {
          answer_pending(s, run_id);
        } catch (const std::exception& e) {
          std::cerr << "[server] bot reply failed: " << e.what() << '\n';
        }
      });
    }
  });
  sweep_overdue_replies(s, std::make_shared<boost::asio::steady_timer>(s.executor));
}

}  // namespace brindlow::server
