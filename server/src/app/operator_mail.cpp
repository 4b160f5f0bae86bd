/*
 * Queues notices for the operator as outbox rows and delivers them from a repeating timer with
 * growing delays between tries. The row carries the whole state: a set sent_at means delivered,
 * and otherwise the attempt count tells a pending notice from one given up. Each pass claims a
 * notice by raising its count, then marks it sent or, while a failure text is set in this process,
 * records that text as the error. Without an operator address nothing is queued and the timer does
 * not start.
 */
#include "server/app/operator_mail.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <iostream>
#include <memory>
#include <mutex>

#include "server/app/billing_settings.hpp"
#include "server/app/services.hpp"
#include "server/http/log_text.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

std::mutex failure_mutex;
std::string failure_mode;  // guarded by failure_mutex

// Returns a copy, so the lock is not held while notices are delivered.
std::string current_failure() {
  std::lock_guard lock(failure_mutex);
  return failure_mode;
}

// Outbox kinds of the notices (the console's "signup" and "billing").
constexpr const char* kNoticeKinds = "kind IN ('operator_signup', 'operator_billing')";
// Added when a notice is queued and cut off when it is listed. A new kind must also go into
// kNoticeKinds, or neither the worker nor the counts will find it.
constexpr std::string_view kKindPrefix = "operator_";

// Milliseconds until the next try after `attempts` failed ones: 10, 20, 40, 80, 160 seconds.
std::int64_t retry_delay_ms(std::int64_t attempts) {
  // Needs attempts of at least 1, as a negative shift is undefined. Attempt 1 shifts by 0 and
  // gives 10'000, attempt 3 gives 40'000, and the cap of 4 holds later ones at 160'000.
  return 10'000LL << std::min<std::int64_t>(attempts - 1, 4);
}

// Arms the next wait only after a pass has finished, so passes of one chain do not overlap. An
// exception is logged and the chain goes on; a cancelled wait ends it.
void schedule_delivery(Services& s, std::shared_ptr<boost::asio::steady_timer> timer) {
  timer->expires_after(std::chrono::seconds(2));
  timer->async_wait([&s, timer](const boost::system::error_code& ec) {
    if (ec) return;
    try {
      deliver_operator_notices(s.db, now_ms(), current_failure(), false);
    } catch (const std::exception& e) {
      std::cerr << "[server] operator mail delivery failed: " << e.what() << '\n';
    }
    schedule_delivery(s, timer);
  });
}

}  // namespace

bool operator_mail_configured() {
  return !billing_settings().operator_mail.empty();
}

void notify_operator(Services& s, const std::string& kind, const std::string& subject,
                     const std::string& about_name, const std::string& about_email) {
  if (!operator_mail_configured()) return;
  // The new row and the update that marks it unsent are committed together. With next_attempt_at
  // equal to created_at, the first try comes without a retry delay.
  auto tx = s.db.transaction();
  // Written like any mail (so the development outbox shows it), then held back for the worker.
  auto id = s.outbox.add(std::string(kKindPrefix) + kind, billing_settings().operator_mail, subject,
                         subject + "\n\nCustomer: " + about_name + " <" + about_email + ">");
  s.db.exec(
      "UPDATE outbox SET attempts = 0, sent_at = NULL, next_attempt_at = created_at, about_name = ?, "
      "about_email = ? WHERE id = ?",
      {about_name, about_email, id});
  tx.commit();
}

void notify_operator_of_signup(Services& s, const std::string& name, const std::string& email) {
  notify_operator(s, "signup", "New sign-up: " + name, name, email);
}

// Returns how many notices were tried, failed ones included.
int deliver_operator_notices(Database& db, std::int64_t now, const std::string& failure,
                             bool ignore_schedule) {
  struct Due {
    std::int64_t id, attempts;
    std::string recipient;
  };
  // Collected first and worked through afterwards, so no row is changed while the query is still
  // reading.
  std::vector<Due> due;
  // Ignoring the schedule lifts only the time bound: notices with all attempts spent stay
  // excluded, and a pass still takes 50 at most.
  db.query(std::string("SELECT id, attempts, recipient FROM outbox WHERE ") + kNoticeKinds +
               " AND sent_at IS NULL AND attempts < ? AND next_attempt_at <= ? ORDER BY id LIMIT 50",
           {kNoticeAttempts, ignore_schedule ? INT64_MAX : now}, [&](const Row& r) {
             due.push_back({r.integer(0), r.integer(1), r.text(2)});
           });
  int tried = 0;
  for (const auto& d : due) {
    // The old count in the WHERE clause decides between nodes: if two both read 1, the first
    // update makes it 2 and the second matches no row. The next try is scheduled here too, so a
    // crash during the send costs one attempt, not the notice.
    auto attempt = d.attempts + 1;
    // The attempt is counted before the send: a node that loses this claim leaves the notice alone.
    if (db.exec("UPDATE outbox SET attempts = ?, next_attempt_at = ? WHERE id = ? AND attempts = ? AND "
                "sent_at IS NULL",
                {attempt, now + retry_delay_ms(attempt), d.id, d.attempts}) == 0)
      continue;
    ++tried;
    // Only the part from the "@" on reaches the log. A recipient without one is logged as empty,
    // not in full.
    auto at = d.recipient.find('@');
    auto domain = log_safe(at == std::string::npos ? "" : d.recipient.substr(at));
    if (failure.empty()) {
      // Mail stays on this machine: the notice is handed to the outbox (its log line and page).
      db.exec("UPDATE outbox SET sent_at = ?, last_error = NULL WHERE id = ?", {now, d.id});
      std::cerr << "[server] operator notice " << d.id << " sent to ***" << domain << " (in the outbox)\n";
    } else {
      db.exec("UPDATE outbox SET last_error = ? WHERE id = ?", {failure, d.id});
      std::cerr << "[server] operator notice " << d.id << " to ***" << domain << " failed (attempt "
                << attempt << " of " << kNoticeAttempts << "): " << failure << '\n';
    }
  }
  return tried;
}

std::vector<OperatorNotice> recent_operator_notices(Database& db, std::size_t limit) {
  std::vector<OperatorNotice> out;
  db.query(std::string("SELECT id, kind, recipient, about_name, about_email, subject, created_at, sent_at, "
                       "attempts, last_error FROM outbox WHERE ") +
               kNoticeKinds + " ORDER BY created_at DESC, id DESC LIMIT ?",
           {static_cast<std::int64_t>(limit)}, [&](const Row& r) {
             OperatorNotice n;
             n.id = r.integer(0);
             // The kind filter in the query guarantees the prefix, so "operator_signup" becomes
             // "signup" and substr cannot run past the end.
             n.kind = r.text(1).substr(kKindPrefix.size());
             n.recipient = r.text(2);
             n.about_name = r.opt_text(3).value_or("");
             n.about_email = r.opt_text(4).value_or("");
             n.subject = r.text(5);
             n.created_at = r.integer(6);
             n.sent_at = r.opt_integer(7);
             n.attempts = r.integer(8);
             n.last_error = r.opt_text(9);
             out.push_back(std::move(n));
           });
  return out;
}

// The three groups do not overlap: a notice delivered on its last attempt counts as sent. As
// attempts rise before the send, one in its last try counts as failed until the result is stored.
NoticeCounts operator_notice_counts(Database& db) {
  NoticeCounts c;
  std::string where = std::string(" FROM outbox WHERE ") + kNoticeKinds;
  c.sent = db.count("SELECT COUNT(*)" + where + " AND sent_at IS NOT NULL");
  c.pending =
      db.count("SELECT COUNT(*)" + where + " AND sent_at IS NULL AND attempts < ?", {kNoticeAttempts});
  c.failed =
      db.count("SELECT COUNT(*)" + where + " AND sent_at IS NULL AND attempts >= ?", {kNoticeAttempts});
  return c;
}

void start_operator_mail(Services& s) {
  static std::once_flag started;
  // Checked before call_once, so a call made without an address does not use up the single start.
  if (!operator_mail_configured()) return;
  std::call_once(started,
                 [&s] { schedule_delivery(s, std::make_shared<boost::asio::steady_timer>(s.executor)); });
}

// An empty text ends the failure mode, and notices with attempts left are then delivered when next
// due.
void set_operator_mail_failure(const std::string& error) {
  std::lock_guard lock(failure_mutex);
  failure_mode = error;
}

int deliver_operator_mail_now(Services& s) {
  return deliver_operator_notices(s.db, now_ms(), current_failure(), true);
}

}  // namespace brindlow::server
