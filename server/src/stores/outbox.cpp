/*
 * Records each outgoing mail in the outbox table without its body, and optionally keeps the latest
 * mails with bodies in memory. add() fills both places, and recent() reads only the memory list,
 * newest first, under the same mutex.
 */
#include "server/stores/outbox.hpp"

#include <algorithm>

#include "server/util/time.hpp"

namespace brindlow::server {

std::int64_t OutboxStore::add(const std::string& kind, const std::string& recipient,
                              const std::string& subject, const std::string& body) {
  // One time serves created_at, sent_at and the copy in memory.
  auto now = now_ms();
  // The body stays out of the table: it holds one-time links.
  std::int64_t id = db_.count(
      "INSERT INTO outbox (kind, recipient, subject, body, created_at, attempts, sent_at) VALUES (?, ?, ?, "
      "'', ?, 1, ?) RETURNING id",
      {kind, recipient, subject, now, now});
  if (keep_bodies_) {
    // Locked only after the insert, so mutex_ isn't held during database work. One mail goes in
    // and at most one comes out, which keeps recent_ within kKeptBodies.
    std::lock_guard lock(mutex_);
    recent_.push_front(OutboxMail{id, kind, recipient, subject, body, now});
    if (recent_.size() > kKeptBodies) recent_.pop_back();
  }
  return id;
}

std::vector<OutboxMail> OutboxStore::recent(std::size_t limit) {
  std::lock_guard lock(mutex_);
  // min() keeps the end of the range inside recent_ when fewer mails are held than asked for.
  return {recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(std::min(limit, recent_.size()))};
}

// Empties bodies already in the table; the condition makes a repeated run touch no rows.
void OutboxStore::forget_stored_bodies() {
  db_.exec("UPDATE outbox SET body = '' WHERE body <> ''");
}

}  // namespace brindlow::server
