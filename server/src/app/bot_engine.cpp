#include "server/app/bot_engine.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

#include "server/app/agent_activity.hpp"
#include "server/app/approval_bot.hpp"
#include "server/app/bot_links.hpp"
#include "server/app/demo.hpp"
#include "server/app/task_bot.hpp"
#include "server/app/validate.hpp"
#include "server/app/views.hpp"
#include "server/billing/billing.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// How much of the message a reply quotes.
constexpr std::size_t kQuotedChars = 200;
// Spend levels at which the people who set a cap hear about it, in percent.
constexpr int kSpendThresholds[] = {80, 100};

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
                        const json& status) {
  s.hub.publish(EventScope{workspace_id, "", {}, false, false},
                {{"type", "presence.update"}, {"memberId", member_id}, {"status", status}});
}

// Claims a notice the engine gives at most once per key: true for exactly one caller.
bool claim_notice(Services& s, const std::string& key, const std::optional<std::string>& conversation_id) {
  return s.db.exec(
             "INSERT INTO bot_notices (key, conversation_id, at) VALUES (?, ?, ?) ON CONFLICT (key) DO "
             "NOTHING",
             {key, db_opt(conversation_id), now_ms()}) == 1;
}

std::int64_t micros_of_usd(double usd) {
  return static_cast<std::int64_t>(std::llround(usd * 1'000'000.0));
}

std::int64_t team_spend_this_month(Services& s, const std::string& workspace_id) {
  return s.db.count("SELECT COALESCE(SUM(micros), 0) FROM agent_spend WHERE workspace_id = ? AND at >= ?",
                    {workspace_id, start_of_utc_month(now_ms())});
}

// A cap stops a turn once it is spent, or when the turn would take spend past it (a cap of 0 stops all).
bool cap_stops(std::optional<std::int64_t> cap, std::int64_t spent, std::int64_t price) {
  return cap && (spent >= *cap || spent + price > *cap);
}

std::optional<std::int64_t> team_cap_micros(Services& s, const std::string& workspace_id) {
  auto team = s.workspaces.find(workspace_id);
  if (!team || !team->budget_usd_month) return std::nullopt;
  return micros_of_usd(*team->budget_usd_month);
}

void notify(Services& s, const std::string& workspace_id, const std::string& member_id,
            const std::string& kind, const std::string& title, const std::string& body,
            const std::string& link, const std::optional<std::string>& conversation_id) {
  Notification n;
  n.workspace_id = workspace_id;
  n.member_id = member_id;
  n.kind = kind;
  n.title = title;
  n.body = body;
  n.link = link;
  n.conversation_id = conversation_id;
  n.created_at = now_ms();
  auto stored = s.notifications.add(std::move(n));
  s.hub.publish(EventScope{workspace_id, "", {member_id}, false, true},
                {{"type", "notification.new"}, {"notification", notification_json(stored)}});
}

std::optional<std::string> owner_member(Services& s, const Agent& agent) {
  if (!agent.owner_user_id) return std::nullopt;
  auto m = s.workspaces.member_of_user(agent.workspace_id, *agent.owner_user_id);
  if (!m) return std::nullopt;
  return m->id;
}

// Tells whoever set a cap when spend first reaches 80 % and 100 % of it in a month: the owner for the
// bot's own cap, the team's admins for the team's.
void signal_thresholds(Services& s, const Agent& agent, std::int64_t before, std::int64_t after) {
  auto month = std::to_string(start_of_utc_month(now_ms()));
  auto crossings = [&](std::optional<std::int64_t> cap, std::int64_t spent_before, std::int64_t spent_after,
                       const std::string& scope, const std::vector<std::string>& recipients) {
    if (!cap || *cap <= 0) return;
    for (int pct : kSpendThresholds) {
      // Compared in integers: spend × 100 against cap × pct.
      bool was = spent_before * 100 >= *cap * pct;
      bool is = spent_after * 100 >= *cap * pct;
      if (was || !is) continue;
      if (!claim_notice(s, "budget:" + scope + ":" + month + ":" + std::to_string(pct), std::nullopt))
        continue;
      auto title = scope.starts_with("team")
                       ? "The team's agent budget is " + std::to_string(pct) + "% spent"
                       : "@" + agent.handle + " has spent " + std::to_string(pct) + "% of its monthly budget";
      for (const auto& member : recipients)
        notify(s, agent.workspace_id, member, "budget", title,
               pct >= 100 ? "No paid run starts until the cap is raised or the month ends." : "",
               scope.starts_with("team") ? "/settings" : "/bots?bot=" + agent.id, std::nullopt);
    }
  };
  auto price = after - before;
  std::vector<std::string> owner;
  if (auto m = owner_member(s, agent)) owner.push_back(*m);
  auto agent_after = agent_spend_this_month(s, agent.id);
  crossings(agent.budget_micros, agent_after - price, agent_after, "agent:" + agent.id, owner);
  std::vector<std::string> admins;
  for (const auto& [user, role] : s.workspaces.user_roles(agent.workspace_id))
    if (role == "admin")
      if (auto m = s.workspaces.member_of_user(agent.workspace_id, user)) admins.push_back(m->id);
  crossings(team_cap_micros(s, agent.workspace_id), before, after, "team:" + agent.workspace_id, admins);
}

// Books the turn's price: the caps are checked again and the owner's wallet charged only when its
// balance covers the price, with the spend row, all in the caller's transaction. The team's row is
// locked first, so charges in one team take their turns and two runs can never both fit under a cap
// that holds only one.
std::optional<std::string> charge_turn(Services& s, const Agent& agent, const std::string& run_id,
                                       const std::optional<std::string>& payer, std::int64_t micros) {
  s.db.exec("UPDATE workspaces SET budget_usd_month = budget_usd_month WHERE id = ?", {agent.workspace_id});
  if (auto stop = budget_stop(s, agent, micros)) return "budget_exhausted";
  if (micros <= 0) return std::nullopt;
  auto before = team_spend_this_month(s, agent.workspace_id);
  // A billed team's credit pays for its bots' work first and the owner's wallet only what the credit does
  // not cover, so no turn is paid twice. The team row locked above keeps the credit read here current.
  auto* billing = billing_service();
  auto from_wallet =
      billing ? std::max<std::int64_t>(micros - billing->credit_left(agent.workspace_id), 0) : micros;
  if (payer && from_wallet > 0 && !s.platform.charge(*payer, from_wallet, "bot_turn", run_id))
    return "wallet_empty";
  s.db.exec(
      "INSERT INTO agent_spend (id, workspace_id, agent_id, run_id, micros, at) VALUES (?, ?, ?, ?, ?, ?)",
      {random_id("sp_"), agent.workspace_id, agent.id, run_id, micros, now_ms()});
  if (billing) billing->record_spend(agent.workspace_id, "token_spend", micros, run_id);
  signal_thresholds(s, agent, before, before + micros);
  return std::nullopt;
}

std::string author_handle(Services& s, const Member& author) {
  if (author.kind == "agent") {
    if (auto a = s.workspaces.agent_by_member(author.id)) return a->handle;
    return "";
  }
  if (author.user_id)
    if (auto u = s.accounts.find(*author.user_id)) return u->handle;
  return "";
}

// Where the bot answers: in a DM at the top level, elsewhere in the message's thread.
std::optional<std::string> reply_parent(const Message& m, const Conversation& c) {
  if (m.parent_id) return m.parent_id;
  if (c.kind == "dm") return std::nullopt;
  return m.id;
}

// A message the bot posts at once, without a run (a notice that it will not answer).
void post_notice(Services& s, const Agent& agent, const Message& m, const Conversation& c,
                 const std::string& text) {
  NewMessage notice;
  notice.conversation_id = c.id;
  notice.member_id = agent.member_id;
  notice.parent_id = reply_parent(m, c);
  notice.body_md = text;
  post_message(s, c, notice);
}

std::string paused_text(const std::string& limit) {
  if (limit == "team") return "I'm paused: the team's monthly agent budget is used up.";
  if (limit == "agent") return "I'm paused: my monthly budget is used up.";
  return "I'm paused: my owner's wallet is empty.";
}

bool asks_something(const std::string& text) {
  return text.find('?') != std::string::npos;
}

}  // namespace

void fail_next_bot_run(Services& s, const std::string& workspace_id, const std::string& error) {
  s.db.exec(
      "INSERT INTO settings (key, value) VALUES (?, ?) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      {planned_failure_key(workspace_id), error});
}

std::int64_t start_of_utc_month(std::int64_t now) {
  using namespace std::chrono;
  auto day = floor<days>(sys_time<milliseconds>(milliseconds(now)));
  year_month_day ymd{day};
  auto first = sys_days{ymd.year() / ymd.month() / 1};
  return duration_cast<milliseconds>(first.time_since_epoch()).count();
}

std::int64_t chain_pause_at(const Agent& agent) {
  auto config = json::parse(agent.config_json, nullptr, false);
  if (!config.is_object()) return kDefaultChainPauseAt;
  auto v = config.value("chainPauseAt", json());
  if (!v.is_number_integer()) return kDefaultChainPauseAt;
  auto n = v.get<std::int64_t>();
  return n >= 0 && n <= kMaxChainPauseAt ? n : kDefaultChainPauseAt;
}

std::int64_t agent_turn_micros(Services& s, const Agent& agent) {
  if (!agent.platform_bot_id) return 0;
  auto bot = s.platform.bot(*agent.platform_bot_id);
  return bot ? turn_micros(bot->model).value_or(0) : 0;
}

std::optional<std::string> budget_stop(Services& s, const Agent& agent, std::int64_t price_micros) {
  if (cap_stops(team_cap_micros(s, agent.workspace_id), team_spend_this_month(s, agent.workspace_id),
                price_micros))
    return "team";
  if (agent.budget_micros &&
      cap_stops(agent.budget_micros, agent_spend_this_month(s, agent.id), price_micros))
    return "agent";
  if (price_micros > 0 && agent.owner_user_id && agent.platform_bot_id &&
      s.platform.balance(*agent.owner_user_id) < price_micros)
    return "wallet";
  return std::nullopt;
}

std::string agent_status(Services& s, const Agent& agent) {
  if (budget_stop(s, agent, agent_turn_micros(s, agent))) return "paused";
  return agent.status;
}

json agent_listing_json(Services& s, const Agent& agent) {
  auto j = agent_summary_json(agent);
  j["status"] = agent_status(s, agent);
  return j;
}

bool may_message_directly(const Agent& agent, const std::string& user_id) {
  if (!agent.owner_user_id || *agent.owner_user_id == user_id) return true;
  return dm_policy(agent) == "team";
}

std::int64_t count_bot_streak(Services& s, const Conversation& c, bool by_agent) {
  if (by_agent) {
    std::int64_t streak = 0;
    s.db.query("UPDATE conversations SET bot_streak = bot_streak + 1 WHERE id = ? RETURNING bot_streak",
               {c.id}, [&](const Row& r) { streak = r.integer(0); });
    return streak;
  }
  // A person spoke: every pause of this conversation is over, and its next one is news again. Most
  // messages follow a person's, and change nothing here.
  if (s.db.exec("UPDATE conversations SET bot_streak = 0 WHERE id = ? AND bot_streak <> 0", {c.id}) > 0)
    s.db.exec("DELETE FROM bot_notices WHERE conversation_id = ? AND key LIKE 'chain:%'", {c.id});
  return 0;
}

// The checks run in this order; each ends the turn before it costs anything. A rule about who may wake
// a bot belongs in this list, in its place.
TurnPlan plan_turn(Services& s, const Agent& agent, const Message& m, const Conversation& c,
                   const std::vector<std::string>& mentioned, std::int64_t streak) {
  auto skip = [](const char* why) { return TurnPlan{"skip", why, {}}; };
  auto notice = [](const char* why) { return TurnPlan{"notice", why, {}}; };
  bool is_mentioned = std::find(mentioned.begin(), mentioned.end(), agent.member_id) != mentioned.end();
  // Most messages concern no bot: a channel message that does not mention a bot answering only when
  // called is settled here, before any lookup, so a team with many bots pays nothing for them per send.
  if (c.kind == "channel" && !is_mentioned && agent.listen == "mention") return skip("not_triggered");

  // 1. Engine-answered: the built-in bot, or an agent linked to a bot that still exists.
  if (agent.unlinked_at) return skip("unlinked");
  std::optional<PlatformBot> bot;
  std::optional<BotWorkspace> home;
  if (agent.platform_bot_id) {
    bot = s.platform.bot(*agent.platform_bot_id);
    if (bot) home = s.platform.workspace(bot->workspace_id);
    if (!bot || !home) return skip("stale");
  } else if (!agent.builtin) {
    return skip("not_engine");
  }

  // 2. Trigger: a direct message; a mention where it may speak; a reply in a thread it posted in when it
  // follows threads; any top-level message of its channels when it watches everything.
  Turn turn;
  bool is_participant = s.conversations.is_member(c.id, agent.member_id);
  bool follows_threads = agent.listen == "thread" || agent.listen == "all";
  if (c.kind == "dm" && is_participant) {
    turn.trigger = "dm";
  } else if (c.kind == "channel" && is_mentioned && (is_participant || !c.is_private)) {
    turn.trigger = "mention";
  } else if (c.kind == "channel" && is_participant && m.parent_id && follows_threads &&
             s.db.count("SELECT COUNT(*) FROM messages WHERE (id = ? OR parent_id = ?) AND member_id = ? "
                        "AND deleted_at IS NULL",
                        {*m.parent_id, *m.parent_id, agent.member_id}) > 0) {
    turn.trigger = "thread";
  } else if (c.kind == "channel" && is_participant && !m.parent_id && agent.listen == "all") {
    turn.trigger = "channel";
    turn.answers = asks_something(m.body_md);
  } else {
    return skip("not_triggered");
  }

  // 3. Author: never itself; another bot only by mention (the chain rule below bounds that path).
  if (m.member_id == agent.member_id) return skip("own_message");
  auto author = s.workspaces.member(m.member_id);
  if (!author) return skip("unknown_author");
  bool by_agent = author->kind == "agent";
  if (by_agent && turn.trigger != "mention") return skip("bot_author");

  // 4. DM policy: only the owner talks to an owner-only bot directly.
  if (turn.trigger == "dm" && !may_message_directly(agent, author->user_id.value_or("")))
    return notice("dm_owner_only");

  // 5. Chain rule: bot messages in a row stop at the owner's limit, and at the fuse whatever it says.
  if (streak >= kChainFuse) return skip("chain_fuse");
  if (auto limit = chain_pause_at(agent); limit > 0 && streak >= limit) return notice("chain_paused");

  // 6. Budgets: the team's cap, the link's cap and the owner's wallet.
  if (bot) {
    turn.price_micros = turn_micros(bot->model).value_or(0);
    turn.payer = bot->owner_user_id;
  }
  if (auto limit = budget_stop(s, agent, turn.price_micros))
    return TurnPlan{"notice", "budget_" + *limit, {}};

  // A bot that only watches waits for its run in progress: a burst of messages queues one run, not many.
  if ((turn.trigger == "channel" || turn.trigger == "thread") &&
      s.db.count("SELECT COUNT(*) FROM agent_runs WHERE agent_id = ? AND status = 'running'", {agent.id}) > 0)
    return skip("busy");

  // 7. Workspace: a suspended plan refuses the run; a stopped workspace starts, and the reply waits.
  if (home) {
    if (home->plan == "suspended") {
      turn.failure = "platform rejected: workspace_inactive";
    } else {
      turn.wake_ms = s.platform.wake(*home);
    }
  }
  return TurnPlan{"run", "", turn};
}

std::vector<StartedRun> wake_agents(Services& s, const Message& m, const Conversation& c) {
  std::vector<StartedRun> started;
  auto author = s.workspaces.member(m.member_id);
  if (!author) return started;
  bool by_agent = author->kind == "agent";
  auto streak = count_bot_streak(s, c, by_agent);

  auto mentioned = json::parse(m.mentions_json).get<std::vector<std::string>>();
  std::map<std::string, Agent> agents;  // by member id
  for (auto& a : s.workspaces.agents(c.workspace_id)) agents.emplace(a.member_id, std::move(a));
  if (agents.empty()) return started;
  std::set<std::string> concerned(mentioned.begin(), mentioned.end());
  for (const auto& id : s.conversations.member_ids(c.id))
    if (agents.contains(id)) concerned.insert(id);

  auto handle = author_handle(s, *author);
  for (const auto& member : concerned) {
    auto it = agents.find(member);
    if (it == agents.end() || member == m.member_id) continue;
    const auto& agent = it->second;
    auto plan = plan_turn(s, agent, m, c, mentioned, streak);
    if (plan.outcome == "notice") {
      auto day = std::to_string(now_ms() / kDayMs);
      if (plan.reason == "dm_owner_only") {
        if (claim_notice(s, "dm:" + agent.id + ":" + c.id + ":" + day, c.id))
          post_notice(
              s, agent, m, c,
              "Only my owner can message me directly — mention @" + agent.handle + " in a channel instead.");
      } else if (plan.reason == "chain_paused") {
        // Once per streak: a person's message clears the claim.
        if (claim_notice(s, "chain:" + agent.id + ":" + c.id, c.id))
          if (auto owner = owner_member(s, agent))
            notify(s, c.workspace_id, *owner, "bot_paused", "@" + agent.handle + " paused",
                   std::to_string(streak) + " bot messages in a row" +
                       (c.name ? " in #" + *c.name : std::string()) + ". A person's message resumes it.",
                   c.kind == "dm" ? "/d/" + agent.member_id : "/c/" + c.id, c.id);
      } else if (plan.reason.starts_with("budget_")) {
        publish_bot_status(s, c.workspace_id, agent.member_id, nullptr);
        if (claim_notice(s, "paused:" + agent.id + ":" + c.id + ":" + day, c.id))
          post_notice(s, agent, m, c, paused_text(plan.reason.substr(7)));
      }
      continue;
    }
    if (plan.outcome != "run") continue;
    const auto& turn = plan.turn;
    // A mention in a public channel it is not in brings the agent in first, so its reply is seen there.
    if (turn.trigger == "mention" && !s.conversations.is_member(c.id, agent.member_id))
      s.conversations.add_member(c.id, agent.member_id);

    // The run and the reply it owes are stored together, so the reply survives this node.
    json reply = {{"agentMemberId", member},
                  {"conversationId", c.id},
                  {"priceMicros", turn.price_micros},
                  {"answers", turn.answers}};
    if (turn.payer) reply["payerUserId"] = *turn.payer;
    if (auto parent = reply_parent(m, c)) reply["parentId"] = *parent;
    reply["bodyMd"] = (handle.empty() ? std::string("Hi!") : "Hi @" + handle + "!") + " I'm " + agent.name +
                      ", a demo bot. You wrote: \"" + shortened(m.body_md, kQuotedChars) + "\"";
    if (auto work = work_reply(s, agent, m)) {
      reply["bodyMd"] = *work;
    } else if (auto ask = approval_request(m)) {
      reply["bodyMd"] = kApprovalWaitingText;
      reply["approval"] = *ask;
    }
    auto delay_ms = s.settings.bot_reply_ms + turn.wake_ms;
    auto tx = s.db.transaction();
    if (turn.failure) {
      reply["error"] = *turn.failure;
    } else if (auto error = take_planned_failure(s, c.workspace_id)) {
      reply["error"] = *error;
    }
    auto run = begin_agent_run(s, agent, c.id, turn.trigger);
    // A refused run fails at once; it never waits for a workspace that will not start.
    s.agent_runs.set_pending_reply(run.id, now_ms() + (turn.failure ? 0 : delay_ms), reply.dump());
    tx.commit();
    publish_bot_status(s, c.workspace_id, member, "working");
    started.push_back({run.id, turn.failure ? 0 : delay_ms});
  }
  return started;
}

void answer_pending(Services& s, const std::string& run_id, std::int64_t give_up_after_ms) {
  auto pending = s.agent_runs.pending_reply(run_id);
  if (!pending) return;  // answered already, here or on another node
  auto reply = json::parse(pending->reply_json);
  auto agent_member = reply.at("agentMemberId").get<std::string>();
  auto agent = s.workspaces.agent_by_member(agent_member);
  // A card turn owes work on its card instead of a message in a conversation.
  bool on_card = reply.contains("taskId");
  auto conversation =
      on_card ? std::nullopt : s.conversations.find(reply.value("conversationId", std::string()));

  std::vector<std::string> errors;
  if (reply.contains("error")) {
    errors.push_back(reply["error"].get<std::string>());
  } else if (now_ms() > pending->due_at + give_up_after_ms) {
    errors.emplace_back("run interrupted: server_restart");
  } else if (on_card &&
             (!agent || !s.tasks.find_in(agent->workspace_id, reply.value("taskId", std::string())))) {
    errors.emplace_back("task_gone");  // nothing to work on, nothing charged
  } else if (!on_card && (!agent || !conversation)) {
    errors.emplace_back("reply failed: conversation_gone");
  }
  bool answers = reply.value("answers", true);
  auto finish = [&](const std::vector<std::string>& why, std::int64_t cost) {
    if (agent) {
      finish_agent_run(s, *agent, pending->run, why);
    } else {
      s.agent_runs.finish(run_id, "failed", why);  // the bot was removed; nobody shows its runs
    }
    json trace = on_card       ? (why.empty() ? json{"read the card", "did the work", "commented"}
                                              : json{"read the card", "stopped"})
                 : why.empty() ? (answers ? json{"read message", "drafted reply", "posted"}
                                          : json{"read message", "nothing asked: stayed quiet"})
                               : json{"read message", "stopped"};
    std::string summary = !why.empty() ? why.front()
                          : on_card    ? "Answered on the card."
                          : answers    ? "Answered in the conversation."
                                       : "Read; no reply needed.";
    s.db.exec("UPDATE agent_runs SET trace_json = ?, summary = ?, cost_micros = ? WHERE id = ?",
              {trace.dump(), summary, cost, run_id});
  };
  try {
    auto tx = s.db.transaction();
    if (!s.agent_runs.take_pending_reply(run_id)) return;
    std::int64_t cost = 0;
    // The turn is paid with its reply: both or neither.
    if (errors.empty() && agent) {
      auto price = reply.value("priceMicros", std::int64_t{0});
      std::optional<std::string> payer;
      if (reply.contains("payerUserId")) payer = reply["payerUserId"].get<std::string>();
      if (auto refused = charge_turn(s, *agent, run_id, payer, price)) {
        errors.push_back(*refused);
      } else {
        cost = price;
      }
    }
    if (errors.empty() && on_card) {
      // The turn is paid even when the bot refuses the work (its comment says why): it was taken.
      errors = work_on_card_turn(s, *agent, reply);
    } else if (errors.empty() && answers) {
      NewMessage m;
      m.conversation_id = conversation->id;
      m.member_id = agent_member;
      if (reply.contains("parentId")) m.parent_id = reply["parentId"].get<std::string>();
      m.body_md = reply.at("bodyMd").get<std::string>();
      post_message(s, *conversation, m);
      if (reply.contains("approval")) file_requested_approval(s, *agent, conversation->id, reply["approval"]);
    }
    finish(errors, cost);
    tx.commit();
  } catch (const std::exception& e) {
    std::cerr << "[server] bot reply failed: " << e.what() << '\n';
    try {
      auto tx = s.db.transaction();
      if (!s.agent_runs.take_pending_reply(run_id)) return;
      finish({std::string("reply failed: ") + e.what()}, 0);
      tx.commit();
    } catch (const std::exception&) {
    }
  }
  publish_bot_status(s, pending->run.workspace_id, agent_member, "idle");
}

}  // namespace brindlow::server
