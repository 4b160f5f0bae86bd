#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::server {

// State every node of a deployment must see alike (Redis when a bus is configured): short-lived entries
// with their own expiry, and counters. Keys are written by this program, never taken from input.
class SharedStore {
 public:
  virtual ~SharedStore() = default;
  virtual void put(const std::string& key, const std::string& value, std::int64_t ttl_ms) = 0;
  // Reads and removes in one step: of two nodes taking the same key, one gets it.
  virtual std::optional<std::string> take(const std::string& key) = 0;
  virtual std::optional<std::string> get(const std::string& key) = 0;
  virtual void erase(const std::string& key) = 0;
  // Counts one hit in the window that began with the key's first hit; answers the hits so far.
  virtual std::int64_t count_hit(const std::string& key, std::int64_t window_ms) = 0;
  virtual void add_to_set(const std::string& key, const std::string& member, std::int64_t ttl_ms) = 0;
  virtual std::vector<std::string> take_set(const std::string& key) = 0;
};

// Fixed-window counter per key ("login:alice@example.com", "addr:127.0.0.1").
class RateLimiter {
 public:
  RateLimiter(std::size_t max_hits, std::int64_t window_ms) : max_(max_hits), window_ms_(window_ms) {}
  // Counts one hit; false when the key is over its allowance for the current window.
  bool hit(const std::string& key);
  // Counts in `store` from now on, under `name`, so that every node sees the same counts.
  void share(SharedStore* store, std::string name);

 private:
  SharedStore* store_ = nullptr;
  std::string name_;
  struct Window {
    std::int64_t start = 0;
    std::size_t hits = 0;
  };
  std::size_t max_;
  std::int64_t window_ms_;
  std::mutex mutex_;
  std::map<std::string, Window> windows_;
};

// Counts one hit for `key`; throws ApiError(429, "rate_limited") when it is over the allowance.
void require_allowance(RateLimiter& limiter, const std::string& key);

// Per-account allowances for writes that fan out to others or take storage, keyed by user id. Wide
// enough for a busy person or bot, narrow enough that one account cannot flood a team.
struct AccountWriteLimits {
  RateLimiter workspaces{10, 60 * 60 * 1000};
  RateLimiter messages{300, 60 * 1000};
  RateLimiter typing{60, 60 * 1000};
  // Each of these is kept in the replay log every member's client resumes from.
  RateLimiter edits{120, 60 * 1000};
  RateLimiter reactions{120, 60 * 1000};  // reactions and pins
  // "@channel" and "@everyone" write one inbox entry per member of the conversation.
  RateLimiter broadcasts{10, 60 * 60 * 1000};
  RateLimiter channels{100, 60 * 60 * 1000};
  // Files written to the data directory (each up to the upload limit).
  RateLimiter uploads{60, 60 * 60 * 1000};
  // Invitations mail addresses outside the team; profile changes reach every member's screen.
  RateLimiter invites{50, 60 * 60 * 1000};
  RateLimiter profile{60, 60 * 60 * 1000};
  void share(SharedStore* store);
};

// Short-lived bearer credentials derived from a session: the one-time realtime tickets and the media file
// tokens. Kept in memory, or in the shared store when several nodes serve; only digests are held.
class TicketBook {
 public:
  struct Grant {
    std::string session_id;
    std::string user_id;
    std::string workspace_id;
  };
  std::string issue(const std::string& kind, Grant grant, std::int64_t ttl_ms);
  // Realtime tickets: valid once.
  std::optional<Grant> redeem(const std::string& kind, const std::string& token);
  // File tokens: valid until they expire.
  std::optional<Grant> check(const std::string& kind, const std::string& token);
  void forget_session(const std::string& session_id);
  void share(SharedStore* store) { store_ = store; }

 private:
  SharedStore* store_ = nullptr;
  struct Entry {
    std::string kind;
    Grant grant;
    std::int64_t expires_at;
  };
  void purge(std::int64_t now);
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;  // by digest
};

}  // namespace brindlow::server
