#pragma once
// Notices to the service's operator (--operator-mail): one on each sign-up and on each billing event that
// moves money or a plan. They are queued in the outbox with the change they report and delivered by a
// worker that keeps their send state (attempts, when sent, the last error) for the operator console; a
// failed send is tried again later and never holds up the sign-up or payment it is about.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::server {

class Database;
struct Services;

// A notice is tried this many times, further apart each time, then left for the operator to look at.
inline constexpr std::int64_t kNoticeAttempts = 6;

// A queued notice and how its delivery went.
struct OperatorNotice {
  std::int64_t id = 0;
  std::string kind;  // "signup" or "billing"
  std::string recipient;
  std::string about_name;   // the customer (person or team) the notice is about
  std::string about_email;  // their address, when known
  std::string subject;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> sent_at;
  std::int64_t attempts = 0;
  std::optional<std::string> last_error;
};

struct NoticeCounts {
  std::int64_t pending = 0;  // not sent and still to be tried
  std::int64_t sent = 0;
  std::int64_t failed = 0;  // every attempt used
};

// Whether an operator address is configured (otherwise nothing is queued).
bool operator_mail_configured();
// Queues a notice of `kind` "signup" or "billing" about a customer, in the caller's transaction, so a
// notice exists exactly when the change it reports does; nothing without an operator address.
void notify_operator(Services& s, const std::string& kind, const std::string& subject,
                     const std::string& about_name, const std::string& about_email);
void notify_operator_of_signup(Services& s, const std::string& name, const std::string& email);

// One delivery pass over the notices whose turn has come (all unsent ones with attempts left when
// `ignore_schedule`). Each is claimed by counting its attempt first, so two nodes never send one twice.
// `failure` non-empty makes every send fail with that error. Returns how many were tried.
int deliver_operator_notices(Database& db, std::int64_t now, const std::string& failure,
                             bool ignore_schedule);
std::vector<OperatorNotice> recent_operator_notices(Database& db, std::size_t limit);
NoticeCounts operator_notice_counts(Database& db);

// Starts the delivery worker on the server's executor (once per process, when configured).
void start_operator_mail(Services& s);
// Development switch: every send fails with `error` ("" sends normally).
void set_operator_mail_failure(const std::string& error);
// Runs one delivery pass now, ignoring when each notice is due (development). Returns how many were tried.
int deliver_operator_mail_now(Services& s);

}  // namespace brindlow::server
