#include "server/app/limits.hpp"

#include "server/http/message.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

bool RateLimiter::hit(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto now = now_ms();
  if (windows_.size() > 10000)
    std::erase_if(windows_, [&](const auto& kv) { return now - kv.second.start >= window_ms_; });
  auto& w = windows_[key];
  if (now - w.start >= window_ms_) w = Window{now, 0};
  return ++w.hits <= max_;
}

void require_allowance(RateLimiter& limiter, const std::string& key) {
  if (!limiter.hit(key)) throw ApiError(429, "rate_limited");
}

std::string TicketBook::issue(const std::string& kind, Grant grant, std::int64_t ttl_ms) {
  auto token = random_token();
  std::lock_guard lock(mutex_);
  auto now = now_ms();
  purge(now);
  entries_[hash_secret(token)] = Entry{kind, std::move(grant), now + ttl_ms};
  return token;
}

std::optional<TicketBook::Grant> TicketBook::redeem(const std::string& kind, const std::string& token) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hash_secret(token));
  if (it == entries_.end() || it->second.kind != kind) return std::nullopt;
  auto entry = std::move(it->second);
  entries_.erase(it);
  if (entry.expires_at <= now_ms()) return std::nullopt;
  return entry.grant;
}

std::optional<TicketBook::Grant> TicketBook::check(const std::string& kind, const std::string& token) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hash_secret(token));
  if (it == entries_.end() || it->second.kind != kind || it->second.expires_at <= now_ms())
    return std::nullopt;
  return it->second.grant;
}

void TicketBook::forget_session(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.grant.session_id == session_id; });
}

void TicketBook::purge(std::int64_t now) {
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.expires_at <= now; });
}

}  // namespace brindlow::server
