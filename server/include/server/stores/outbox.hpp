#pragma once
// Mail the server would send: verification, reset and invitation messages, which land in the outbox at
// once, and notices to the service's operator, which are queued and delivered by a worker that keeps
// their send state (attempts, when sent, the last error) for the operator console.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct OutboxMail {
  std::int64_t id = 0;
  std::string kind;
  std::string recipient;
  std::string subject;
  std::string body;
  std::int64_t created_at = 0;
};

// The database keeps which mail went to whom and when. Bodies hold one-time links (reset, verification,
// invitation), so they are never written there: they stay in memory, and only while the development
// outbox page is enabled.
// A queued notice to the operator and how its delivery went.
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

class OutboxStore {
 public:
  static constexpr std::size_t kKeptBodies = 50;
  // A notice is tried this many times, further apart each time, then left for the operator to look at.
  static constexpr std::int64_t kNoticeAttempts = 6;
  OutboxStore(Database& db, bool keep_bodies) : db_(db), keep_bodies_(keep_bodies) {}
  std::int64_t add(const std::string& kind, const std::string& recipient, const std::string& subject,
                   const std::string& body);
  // Newest first, at most kKeptBodies, with their bodies; empty unless bodies are kept.
  std::vector<OutboxMail> recent(std::size_t limit);
  // Blanks bodies that earlier versions wrote into the database.
  void forget_stored_bodies();

  // Queues a notice (kind "signup" or "billing") for delivery; in the caller's transaction, so a notice
  // exists exactly when the change it reports does.
  std::int64_t queue_notice(const std::string& kind, const std::string& recipient, const std::string& subject,
                            const std::string& body, const std::string& about_name,
                            const std::string& about_email);
  // One delivery pass over the notices whose turn has come (all unsent ones with attempts left when
  // `ignore_schedule`). Each is claimed by counting its attempt first, so two nodes never send one twice.
  // `failure` non-empty makes every send fail with that error (the development switch). Returns how many
  // were tried.
  int deliver_due(std::int64_t now, const std::string& failure, bool ignore_schedule);
  std::vector<OperatorNotice> recent_notices(std::size_t limit);
  NoticeCounts notice_counts();

 private:
  Database& db_;
  bool keep_bodies_;
  std::mutex mutex_;
  std::deque<OutboxMail> recent_;  // newest first
};

}  // namespace brindlow::server
