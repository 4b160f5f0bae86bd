/*
 * Turns a chat message that asks a bot to approve, publish or deploy something into an approval
 * request, and posts the bot's answer once a person has decided. approval_request reads the
 * message and yields a small JSON object, which file_requested_approval stores and announces.
 * After the decision, wake_after_decision opens an agent run, stores the finished reply with it
 * and starts a timer that has the reply posted. The ApprovalOrigin, the conversation and message
 * of the request, links the two halves: without both ids no answer is sent.
 */
#include "server/app/approval_bot.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <iostream>

#include "server/app/agent_activity.hpp"
#include "server/app/bot_engine.hpp"
#include "server/app/task_changes.hpp"
#include "server/app/validate.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::size_t kMaxActionChars = 200;
// A request nobody decides within a day is dropped: the bot would act on a conversation long gone.
constexpr std::int64_t kRequestLifetimeMs = 24LL * 60 * 60 * 1000;
constexpr const char* kAskWords[] = {"approve", "publish", "deploy"};

bool is_word_char(char c) {
  // The cast matters: isalnum is undefined for negative values, which bytes of non-ASCII text can
  // be where char is signed.
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The first of the asking words that starts a word ("deploy", "deploys", "publishing"…).
std::optional<std::string> asking_word(const std::string& low) {
  // The order of kAskWords wins over the order in the text: "deploy once you approve" gives
  // "approve". A match inside a word is passed over, so "redeploy" asks for nothing.
  for (const char* word : kAskWords)
    for (auto at = low.find(word); at != std::string::npos; at = low.find(word, at + 1))
      if (at == 0 || !is_word_char(low[at - 1])) return std::string(word);
  return std::nullopt;
}

// "api key", "api_key", "apikey", "access-key": the two words with at most one character between.
bool joined_words(const std::string& low, const std::string& first, const std::string& second) {
  for (auto at = low.find(first); at != std::string::npos; at = low.find(first, at + 1)) {
    // `rest` is at most low.size(), where compare still accepts it; the second test needs its
    // bound because it starts one further. For "api key", rest is 3: the text there starts with
    // the space, and the match comes at 4.
    auto rest = at + first.size();
    if (low.compare(rest, second.size(), second) == 0) return true;
    if (rest < low.size() && low.compare(rest + 1, second.size(), second) == 0) return true;
  }
  return false;
}

// The message without the mentions it starts with: what the bot is asked to do.
std::string requested_action(const std::string& body) {
  // Each round drops one leading mention: "@ann @bot, deploy it" becomes "@bot, deploy it", then
  // "deploy it". A comma attached to the mention goes with it, and one standing after a space is
  // removed separately. A message of mentions alone gives an empty string.
  auto text = trim(body);
  while (!text.empty() && text.front() == '@') {
    auto end = text.find_first_of(" \t\n");
    if (end == std::string::npos) return "";
    text = trim(text.substr(end));
    if (!text.empty() && (text.front() == ',' || text.front() == ':')) text = trim(text.substr(1));
  }
  return shortened(text, kMaxActionChars);
}

std::string handle_of(Services& s, const std::string& member_id) {
  auto label = member_label(s, member_id);
  return label.handle.empty() ? label.name : "@" + label.handle;
}

}  // namespace

bool is_sensitive_request(const std::string& scope, const std::string& action) {
  // Scope and action are searched as one text, so scope "api" with action "key rotation" counts as
  // sensitive. The single words match anywhere, even inside a longer word such as "tokens".
  auto low = ascii_lower(scope + " " + action);
  for (const char* word : {"credential", "token", "secret", "password", "passphrase"})
    if (low.find(word) != std::string::npos) return true;
  return joined_words(low, "api", "key") || joined_words(low, "access", "key");
}

json approval_json(const Approval& a, const ApprovalOrigin& origin, bool spectator) {
  // Parsing without exceptions returns a discarded value for malformed text. That is not an
  // object, so it becomes {} like any other non-object payload.
  auto payload = spectator ? json::object() : json::parse(a.payload_json, nullptr, false);
  if (!payload.is_object()) payload = json::object();
  json j = {{"id", a.id},
            {"agentId", a.agent_id},
            {"scope", a.scope},
            {"action", a.action},
            {"payloadJson", payload},
            {"status", a.status},
            {"sensitive", is_sensitive_request(a.scope, a.action)},
            {"createdAt", iso8601(a.created_at)},
            {"expiresAt", a.expires_at ? json(iso8601(*a.expires_at)) : json(nullptr)},
            {"conversationId", nullptr},
            {"messageId", nullptr}};
  // Where it was asked may be a private conversation: that stays with the team's members too.
  if (!spectator && origin.conversation_id) j["conversationId"] = *origin.conversation_id;
  if (!spectator && origin.message_id) j["messageId"] = *origin.message_id;
  return j;
}

void announce_approval(Services& s, const Approval& a, const ApprovalOrigin& origin) {
  // One event goes to the whole scope, so it is built in the spectator form: empty payload, null
  // conversation and message ids.
  s.hub.publish(team_scope(a.workspace_id),
                {{"type", "approval.new"}, {"approval", approval_json(a, origin, true)}});
}

std::optional<json> approval_request(const Message& m) {
  auto word = asking_word(ascii_lower(m.body_md));
  if (!word) return std::nullopt;
  auto action = requested_action(m.body_md);
  if (action.empty()) return std::nullopt;
  return json{{"scope", *word}, {"action", action}, {"messageId", m.id}};
}

void file_requested_approval(Services& s, const Agent& agent, const std::string& conversation_id,
                             const json& request) {
  // Expects the object approval_request returned; at() throws if one of its keys is absent.
  ApprovalOrigin origin{conversation_id, request.at("messageId").get<std::string>()};
  auto a = file_approval_request(s.db, agent.workspace_id, agent.id, request.at("scope").get<std::string>(),
                                 request.at("action").get<std::string>(), "{}", now_ms() + kRequestLifetimeMs,
                                 origin);
  announce_approval(s, a, origin);
}

void wake_after_decision(Services& s, const Approval& a, const ApprovalOrigin& origin,
                         const std::optional<std::string>& note, const std::string& decider_member_id) {
  if (!origin.conversation_id || !origin.message_id) return;
  auto agent = s.workspaces.agent(a.agent_id);
  auto conversation = s.conversations.find(*origin.conversation_id);
  auto asked = s.conversations.find_message(*origin.message_id);
  // Time passes between request and decision, so everything is looked up again, and the answer is
  // dropped if the agent, conversation or message is gone or the agent was unlinked.
  if (!agent || agent->unlinked_at || !conversation || !asked) return;
  // An agent linked to a platform bot answers only while that bot can be found; one without a link
  // must be built in.
  if (agent->platform_bot_id ? !s.platform.bot(*agent->platform_bot_id) : !agent->builtin) return;

  auto who = handle_of(s, decider_member_id);
  // Any status but "approved" reads as a denial, and only a denial carries the note.
  std::string text = a.status == "approved" ? "Approved by " + who + " — done: " + a.action
                                            : "Denied by " + who + (note ? ": " + *note : std::string("."));
  // Price, payer and text are settled now and stored, so the timer below needs nothing but the run
  // id.
  json reply = {{"agentMemberId", agent->member_id},
                {"conversationId", conversation->id},
                {"priceMicros", agent_turn_micros(s, *agent)},
                {"bodyMd", text}};
  if (agent->platform_bot_id && agent->owner_user_id) reply["payerUserId"] = *agent->owner_user_id;
  // The answer goes where the request was made: the asking message's thread (a DM answers at the top).
  if (asked->parent_id) {
    // An asking message already in a thread is answered in that thread; otherwise it becomes the
    // parent itself, except in a DM, where parentId stays unset.
    reply["parentId"] = *asked->parent_id;
  } else if (conversation->kind != "dm") {
    reply["parentId"] = asked->id;
  }
  auto run = begin_agent_run(s, *agent, conversation->id, "approval_response");
  // The reply is stored before the timer starts, so the handler finds it by run id even with a
  // very short delay.
  s.agent_runs.set_pending_reply(run.id, now_ms() + s.settings.bot_reply_ms, reply.dump());
  s.hub.publish(EventScope{a.workspace_id, "", {}, false, false},
                {{"type", "presence.update"}, {"memberId", agent->member_id}, {"status", "working"}});
  auto timer = std::make_shared<boost::asio::steady_timer>(
      s.executor, std::chrono::milliseconds(s.settings.bot_reply_ms));
  // The handler outlives this function: it copies the run id, and its copy of `timer` keeps the
  // wait from being cancelled on return.
  timer->async_wait([&s, timer, run_id = run.id](const boost::system::error_code& ec) {
    if (ec) return;
    try {
      answer_pending(s, run_id, kReplyGiveUpAfterMs);
    } catch (const std::exception& e) {
      std::cerr << "[server] bot reply failed: " << e.what() << '\n';
    }
  });
}

}  // namespace brindlow::server
