#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/app/limits.hpp"
#include "server/app/settings.hpp"
#include "server/app/worker_pool.hpp"
#include "server/db/database.hpp"
#include "server/http/message.hpp"
#include "server/http/router.hpp"
#include "server/platform/bot_platform.hpp"
#include "server/realtime/event_hub.hpp"
#include "server/search/message_search.hpp"
#include "server/stores/accounts.hpp"
#include "server/stores/agent_runs.hpp"
#include "server/stores/approvals.hpp"
#include "server/stores/conversations.hpp"
#include "server/stores/device_logins.hpp"
#include "server/stores/file_library.hpp"
#include "server/stores/goals.hpp"
#include "server/stores/invites.hpp"
#include "server/stores/notifications.hpp"
#include "server/stores/outbox.hpp"
#include "server/stores/tasks.hpp"
#include "server/stores/telemetry.hpp"
#include "server/stores/uploads.hpp"
#include "server/stores/workspaces.hpp"

namespace brindlow::server {

// Called after a message was stored and announced (the built-in bot listens here).
using MessageObserver = std::function<void(const Message&, const Conversation&)>;
using TaskCommentObserver = std::function<void(const TaskComment&, const Task&)>;

// Lets one signal per key through per interval (typing: one event per member and conversation a second).
class SignalThrottle {
 public:
  explicit SignalThrottle(std::int64_t interval_ms) : interval_ms_(interval_ms) {}
  bool admit(const std::string& key, std::int64_t now);

 private:
  std::int64_t interval_ms_;
  std::mutex mutex_;
  std::map<std::string, std::int64_t> last_;
};

// Everything a handler may use. Created once at start; shared by every connection.
struct Services {
  Services(Settings settings, boost::asio::any_io_executor executor);

  Settings settings;
  boost::asio::any_io_executor executor;
  Database db;
  AccountStore accounts{db};
  WorkspaceStore workspaces{db};
  ConversationStore conversations{db};
  TaskStore tasks{db};
  GoalStore goals{db};
  ApprovalStore approvals{db};
  InviteStore invites{db};
  DeviceLoginStore device_logins{db};
  UploadStore uploads{db};
  OutboxStore outbox{db, settings.dev};
  NotificationStore notifications{db};
  AgentRunStore agent_runs{db};
  BotPlatform platform{db, settings.wallet_start_micros, settings.bot_start_ms};
  // Searches read through a connection of their own, time-limited, on the search pool below.
  MessageSearch search{db, MessageSearch::kCandidateCap,
                       std::make_unique<Database>(database_location(settings))};
  FileLibrary file_library{db};
  SignalThrottle typing_throttle{1000};
  TelemetryStore telemetry{db, 2000};
  EventHub hub;
  TicketBook tickets;
  // Sign-in attempts. The strict limit is per account and address, so that someone guessing from
  // elsewhere cannot lock the owner out; the looser per-account ceiling still bounds guessing spread over
  // many addresses. Generous per address: a whole office may sit behind one address.
  RateLimiter sign_in_per_account_address{10, 15 * 60 * 1000};
  RateLimiter sign_in_per_account{100, 15 * 60 * 1000};
  RateLimiter sign_in_per_address{300, 15 * 60 * 1000};
  AccountWriteLimits write_limits;
  // Password hashing (Argon2id, about 0.2 s of CPU each) runs here, never on the connection threads.
  WorkerPool password_work{2, 32};
  // One search at a time: each is time-limited, and the queue is short, so a flood is refused, not piled.
  WorkerPool search_work{1, 8};
  // Fetches from other sites (link previews, images) wait on the network for up to their deadline.
  WorkerPool fetch_work{4, 16};
  RateLimiter mail_per_address{20, 60 * 60 * 1000};
  RateLimiter telemetry_per_address{60, 60 * 1000};
  // Spectator sessions need no account: each address may start a few an hour.
  RateLimiter spectator_sessions_per_address{30, 60 * 60 * 1000};

  std::vector<MessageObserver> message_observers;
  // Called after a card comment was stored and announced (bots mentioned in it start work here).
  std::vector<TaskCommentObserver> task_comment_observers;

  std::string uploads_dir() const { return settings.data_dir + "/uploads"; }
};

// ---- identity

constexpr const char* kSessionCookie = "bw_session";

// Resolves the caller from "Authorization: Bearer" or the session cookie (see Authenticator).
std::optional<Identity> authenticate(Services& s, const Request& req);
// Builds the identity of a known session (realtime tickets resolve through here too).
std::optional<Identity> identity_for_session(Services& s, const Session& session, bool via_cookie);

// Answers a successful sign-in: a new session, as `sessionToken` in token mode or as the cookie.
Response session_answer(Services& s, const Request& req, const std::string& user_id, const std::string& mode,
                        json extra = json::object());
std::string session_cookie(const Request& req, const Settings& settings, const std::string& token,
                           bool clear);
// "token" or "cookie" from the request body's `session` ("cookie" when absent).
std::string session_mode(const json& body);
// Ends a session everywhere: store row, derived tickets, live realtime connections.
void end_session(Services& s, const std::string& session_id);

// Counts one sign-in attempt for `email` from the caller's address; "rate_limited" when over any limit.
void check_sign_in_rate(Services& s, const Request& req, const std::string& email);

// ---- mail (never leaves the machine)

void send_mail(Services& s, const std::string& kind, const std::string& recipient, const std::string& subject,
               const std::string& body);

// ---- messages

// Stores a message, indexes it, files the inbox entries it causes, announces "message.new" to the
// conversation and tells the observers.
Message post_message(Services& s, const Conversation& conversation, NewMessage message);
json message_json(const Message& m);
// Who hears about a conversation: its participants, and subscribers when it is a public channel.
EventScope conversation_scope(Services& s, const Conversation& conversation);
// Member ids a body mentions: "@handle" by the client's handle rules, "@everyone"/"@channel" for every
// participant but the author.
std::vector<std::string> mentioned_members(Services& s, const Conversation& conversation,
                                           const std::string& body_md, const std::string& author_id);
// "@handle" names in a body (lower case, in order, "everyone"/"channel" included), by the client's rules.
std::vector<std::string> mention_handles(const std::string& body_md);
// Whether a body says "@everyone" or "@channel".
bool mentions_everyone(const std::string& body_md);

// Display name, handle and kind of a member (person or agent); empty strings when unknown.
struct MemberLabel {
  std::string kind;
  std::string name;
  std::string handle;
};
MemberLabel member_label(Services& s, const std::string& member_id);
json notification_json(const Notification& n);

// Picks the current workspace after sign-in or when the stored one is gone.
std::optional<std::string> ensure_current_workspace(Services& s, const User& user);

}  // namespace brindlow::server
