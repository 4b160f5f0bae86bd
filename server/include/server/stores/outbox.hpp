#pragma once
// Mail the server would send: verification, reset and invitation messages.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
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
class OutboxStore {
 public:
  static constexpr std::size_t kKeptBodies = 50;
  OutboxStore(Database& db, bool keep_bodies) : db_(db), keep_bodies_(keep_bodies) {}
  std::int64_t add(const std::string& kind, const std::string& recipient, const std::string& subject,
                   const std::string& body);
  // Newest first, at most kKeptBodies, with their bodies; empty unless bodies are kept.
  std::vector<OutboxMail> recent(std::size_t limit);
  // Blanks bodies that earlier versions wrote into the database.
  void forget_stored_bodies();

 private:
  Database& db_;
  bool keep_bodies_;
  std::mutex mutex_;
  std::deque<OutboxMail> recent_;  // newest first
};

}  // namespace brindlow::server
