#include "server/app/demo.hpp"

#include <boost/asio/steady_timer.hpp>
#include <iostream>
#include <map>
#include <mutex>

#include "server/app/agent_activity.hpp"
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

void seed_demo(Services& s, std::ostream& out) {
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

namespace {

// Development switch: the next run of the built-in bot in a workspace fails with this error.
struct PlannedFailures {
  std::mutex mutex;
  std::map<std::string, std::string> by_workspace;
};
PlannedFailures& planned_failures() {
  static PlannedFailures p;
  return p;
}

std::optional<std::string> take_planned_failure(const std::string& workspace_id) {
  auto& p = planned_failures();
  std::lock_guard lock(p.mutex);
  auto it = p.by_workspace.find(workspace_id);
  if (it == p.by_workspace.end()) return std::nullopt;
  auto error = it->second;
  p.by_workspace.erase(it);
  return error;
}

}  // namespace

void fail_next_bot_run(const std::string& workspace_id, const std::string& error) {
  auto& p = planned_failures();
  std::lock_guard lock(p.mutex);
  p.by_workspace[workspace_id] = error;
}

void install_demo_bot(Services& s) {
  start_agent_activity(s);
  s.message_observers.push_back([&s](const Message& m, const Conversation& c) {
    auto participants = s.conversations.member_ids(c.id);
    for (const auto& member : participants) {
      if (member == m.member_id) continue;
      auto agent = s.workspaces.agent_by_member(member);
      if (!agent || !agent->builtin) continue;
      bool mentioned = m.mentions_json.find("\"" + member + "\"") != std::string::npos;
      bool direct = c.kind == "dm";
      if (!mentioned && !direct) continue;
      auto author = s.workspaces.member(m.member_id);
      if (!author || author->kind == "agent") continue;  // bots never answer bots here
      std::string handle;
      if (author->user_id)
        if (auto u = s.accounts.find(*author->user_id)) handle = u->handle;

      auto run = begin_agent_run(s, *agent, c.id, direct ? "dm" : "mention");
      s.hub.publish(EventScope{c.workspace_id, "", {}, false, false},
                    {{"type", "presence.update"}, {"memberId", member}, {"status", "working"}});
      auto timer = std::make_shared<boost::asio::steady_timer>(
          s.executor, std::chrono::milliseconds(s.settings.bot_reply_ms));
      std::string quoted = m.body_md.substr(0, 200);
      auto parent = m.parent_id ? m.parent_id : (direct ? std::nullopt : std::optional<std::string>(m.id));
      timer->async_wait(
          [&s, timer, c, agent = *agent, run, handle, quoted, parent](const boost::system::error_code& ec) {
            if (ec) return;
            try {
              if (auto error = take_planned_failure(c.workspace_id)) {
                finish_agent_run(s, agent, run, {*error});
              } else {
                NewMessage reply;
                reply.conversation_id = c.id;
                reply.member_id = agent.member_id;
                reply.parent_id = parent;
                reply.body_md = (handle.empty() ? std::string("Hi!") : "Hi @" + handle + "!") +
                                " I'm the demo helper. You wrote: \"" + quoted + "\"";
                post_message(s, c, reply);
                finish_agent_run(s, agent, run, {});
              }
            } catch (const std::exception& e) {
              std::cerr << "[server] demo bot reply failed: " << e.what() << '\n';
              try {
                finish_agent_run(s, agent, run, {std::string("reply failed: ") + e.what()});
              } catch (const std::exception&) {
              }
            }
            s.hub.publish(EventScope{c.workspace_id, "", {}, false, false},
                          {{"type", "presence.update"}, {"memberId", agent.member_id}, {"status", "idle"}});
          });
    }
  });
}

}  // namespace brindlow::server
