#include "server/stores/outbox.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "server/http/log_text.hpp"

#include "server/util/time.hpp"

namespace brindlow::server {

std::int64_t OutboxStore::add(const std::string& kind, const std::string& recipient,
                              const std::string& subject, const std::string& body) {
  auto now = now_ms();
  // The body stays out of the table: it holds one-time links.
  std::int64_t id = db_.count(
      "INSERT INTO outbox (kind, recipient, subject, body, created_at, attempts, sent_at) VALUES (?, ?, ?, "
      "'', ?, 1, ?) RETURNING id",
      {kind, recipient, subject, now, now});
  if (keep_bodies_) {
    std::lock_guard lock(mutex_);
    recent_.push_front(OutboxMail{id, kind, recipient, subject, body, now});
    if (recent_.size() > kKeptBodies) recent_.pop_back();
  }
  return id;
}

std::vector<OutboxMail> OutboxStore::recent(std::size_t limit) {
  std::lock_guard lock(mutex_);
  return {recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(std::min(limit, recent_.size()))};
}

void OutboxStore::forget_stored_bodies() {
  db_.exec("UPDATE outbox SET body = '' WHERE body <> ''");
}

namespace {
// Kinds of the outbox rows that are operator notices (the console's "signup" and "billing").
std::string notice_kind(const std::string& kind) {
  return "operator_" + kind;
}
constexpr const char* kNoticeKinds = "kind IN ('operator_signup', 'operator_billing')";
// Seconds until the next try after `attempts` failed ones: 10, 20, 40, 80, 160.
std::int64_t retry_delay_ms(std::int64_t attempts) {
  return 10'000LL << std::min<std::int64_t>(attempts - 1, 4);
}
}  // namespace

std::int64_t OutboxStore::queue_notice(const std::string& kind, const std::string& recipient,
                                       const std::string& subject, const std::string& body,
                                       const std::string& about_name, const std::string& about_email) {
  auto now = now_ms();
  std::int64_t id = db_.count(
      "INSERT INTO outbox (kind, recipient, subject, body, created_at, attempts, next_attempt_at, about_name, "
      "about_email) VALUES (?, ?, ?, '', ?, 0, ?, ?, ?) RETURNING id",
      {notice_kind(kind), recipient, subject, now, now, about_name, about_email});
  if (keep_bodies_) {
    std::lock_guard lock(mutex_);
    recent_.push_front(OutboxMail{id, notice_kind(kind), recipient, subject, body, now});
    if (recent_.size() > kKeptBodies) recent_.pop_back();
  }
  return id;
}

int OutboxStore::deliver_due(std::int64_t now, const std::string& failure, bool ignore_schedule) {
  struct Due {
    std::int64_t id, attempts;
    std::string recipient;
  };
  std::vector<Due> due;
  db_.query(std::string("SELECT id, attempts, recipient FROM outbox WHERE ") + kNoticeKinds +
                " AND sent_at IS NULL AND attempts < ? AND next_attempt_at <= ? ORDER BY id LIMIT 50",
            {kNoticeAttempts, ignore_schedule ? INT64_MAX : now},
            [&](const Row& r) { due.push_back({r.integer(0), r.integer(1), r.text(2)}); });
  int tried = 0;
  for (const auto& d : due) {
    auto attempt = d.attempts + 1;
    // The attempt is counted before the send: a node that loses this claim leaves the notice alone.
    if (db_.exec("UPDATE outbox SET attempts = ?, next_attempt_at = ? WHERE id = ? AND attempts = ? AND "
                 "sent_at IS NULL",
                 {attempt, now + retry_delay_ms(attempt), d.id, d.attempts}) == 0)
      continue;
    ++tried;
    auto at = d.recipient.find('@');
    auto domain = log_safe(at == std::string::npos ? "" : d.recipient.substr(at));
    if (failure.empty()) {
      // Mail stays on this machine: the notice is handed to the outbox (its log line and page).
      db_.exec("UPDATE outbox SET sent_at = ?, last_error = NULL WHERE id = ?", {now, d.id});
      std::cerr << "[server] operator notice " << d.id << " sent to ***" << domain << " (in the outbox)\n";
    } else {
      db_.exec("UPDATE outbox SET last_error = ? WHERE id = ?", {failure, d.id});
      std::cerr << "[server] operator notice " << d.id << " to ***" << domain << " failed (attempt " << attempt
                << " of " << kNoticeAttempts << "): " << failure << "\n";
    }
  }
  return tried;
}

std::vector<OperatorNotice> OutboxStore::recent_notices(std::size_t limit) {
  std::vector<OperatorNotice> out;
  db_.query(std::string("SELECT id, kind, recipient, about_name, about_email, subject, created_at, sent_at, "
                        "attempts, last_error FROM outbox WHERE ") +
                kNoticeKinds + " ORDER BY created_at DESC, id DESC LIMIT ?",
            {static_cast<std::int64_t>(limit)}, [&](const Row& r) {
              OperatorNotice n;
              n.id = r.integer(0);
              n.kind = r.text(1).substr(std::string("operator_").size());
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

NoticeCounts OutboxStore::notice_counts() {
  NoticeCounts c;
  std::string where = std::string(" FROM outbox WHERE ") + kNoticeKinds;
  c.sent = db_.count("SELECT COUNT(*)" + where + " AND sent_at IS NOT NULL");
  c.pending = db_.count("SELECT COUNT(*)" + where + " AND sent_at IS NULL AND attempts < ?", {kNoticeAttempts});
  c.failed = db_.count("SELECT COUNT(*)" + where + " AND sent_at IS NULL AND attempts >= ?", {kNoticeAttempts});
  return c;
}

}  // namespace brindlow::server
