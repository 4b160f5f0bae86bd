#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace brindlow::server {

// Fixed-window counter per key ("login:alice@example.com", "addr:127.0.0.1").
class RateLimiter {
 public:
  RateLimiter(std::size_t max_hits, std::int64_t window_ms) : max_(max_hits), window_ms_(window_ms) {}
  // Counts one hit; false when the key is over its allowance for the current window.
  bool hit(const std::string& key);

 private:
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
};

// Short-lived bearer credentials derived from a session, kept in memory only: the one-time
// realtime tickets and the media file tokens. Only digests are held.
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

 private:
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
