/*
 * Counts hits against rate limits and manages expiring tickets, in this process or, once a store
 * is shared, in one that other nodes see too. Each operation chooses by the store pointer and
 * nothing is carried over from local memory, so sharing belongs before first use. Tickets are kept
 * under a digest of their token. In the store, a set per session lists those digests, so that
 * ending a session can find its tickets.
 */
#include "server/app/limits.hpp"

#include <nlohmann/json.hpp>

#include "server/http/message.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {

constexpr const char* kTicketPrefix = "ticket:";
constexpr const char* kSessionTicketsPrefix = "session-tickets:";

nlohmann::json grant_json(const std::string& kind, const TicketBook::Grant& g) {
  return {{"k", kind}, {"s", g.session_id}, {"u", g.user_id}, {"w", g.workspace_id}};
}

// A missing entry, text that is not a JSON object and a ticket of another kind all give the same
// empty result. Parsing is told not to throw on broken text.
std::optional<TicketBook::Grant> grant_of(const std::optional<std::string>& stored, const std::string& kind) {
  if (!stored) return std::nullopt;
  auto j = nlohmann::json::parse(*stored, nullptr, false);
  if (!j.is_object() || j.value("k", "") != kind) return std::nullopt;
  return TicketBook::Grant{j.value("s", ""), j.value("u", ""), j.value("w", "")};
}

}  // namespace

void RateLimiter::share(SharedStore* store, std::string name) {
  store_ = store;
  name_ = std::move(name);
}

// The names must differ, since they are part of the store key: two limiters with one name would
// count the same account's hits together.
void AccountWriteLimits::share(SharedStore* store) {
  workspaces.share(store, "workspaces");
  messages.share(store, "messages");
  typing.share(store, "typing");
  edits.share(store, "edits");
  reactions.share(store, "reactions");
  broadcasts.share(store, "broadcasts");
  uploads.share(store, "uploads");
  channels.share(store, "channels");
  invites.share(store, "invites");
  profile.share(store, "profile");
}

// Refused hits count too. With a maximum of 3, the fourth hit and all later ones in the window
// return false.
bool RateLimiter::hit(const std::string& key) {
  if (store_) {
    // Addresses and e-mail addresses stay out of the store: the key is a digest.
    auto count = store_->count_hit("limit:" + name_ + ":" + hash_secret(key), window_ms_);
    return static_cast<std::size_t>(count) <= max_;
  }
  std::lock_guard lock(mutex_);
  auto now = now_ms();
  // Scans only when the map has grown large. Dropping elapsed windows changes no answer, because
  // the next hit would restart them anyway.
  if (windows_.size() > 10000)
    std::erase_if(windows_, [&](const auto& kv) { return now - kv.second.start >= window_ms_; });
  auto& w = windows_[key];
  // The window is fixed from its first hit: with a length of 60'000 begun at 100'000, a hit at
  // 159'999 still counts in it and one at 160'000 opens a new one.
  if (now - w.start >= window_ms_) w = Window{now, 0};
  return ++w.hits <= max_;
}

void require_allowance(RateLimiter& limiter, const std::string& key) {
  if (!limiter.hit(key)) throw ApiError(429, "rate_limited");
}

std::string TicketBook::issue(const std::string& kind, Grant grant, std::int64_t ttl_ms) {
  auto token = random_token();
  if (store_) {
    auto digest = hash_secret(token);
    store_->put(kTicketPrefix + digest, grant_json(kind, grant).dump(), ttl_ms);
    store_->add_to_set(kSessionTicketsPrefix + grant.session_id, digest, ttl_ms);
    return token;
  }
  std::lock_guard lock(mutex_);
  auto now = now_ms();
  // Tickets that are never redeemed would otherwise stay in the map.
  purge(now);
  entries_[hash_secret(token)] = Entry{kind, std::move(grant), now + ttl_ms};
  return token;
}

std::optional<TicketBook::Grant> TicketBook::redeem(const std::string& kind, const std::string& token) {
  if (store_) {
    // Taken, not read: a ticket used on one node is gone for every other.
    auto key = kTicketPrefix + hash_secret(token);
    // Looked at before it is taken, so that presenting a token under the wrong kind does not use
    // it up. The answer still rests on what take returns, as another node may have been quicker.
    auto stored = store_->get(key);
    if (!grant_of(stored, kind)) return std::nullopt;
    return grant_of(store_->take(key), kind);
  }
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hash_secret(token));
  if (it == entries_.end() || it->second.kind != kind) return std::nullopt;
  auto entry = std::move(it->second);
  entries_.erase(it);
  if (entry.expires_at <= now_ms()) return std::nullopt;
  return entry.grant;
}

// Unlike redeem, this leaves the ticket in place, so it can be presented again until it expires.
std::optional<TicketBook::Grant> TicketBook::check(const std::string& kind, const std::string& token) {
  if (store_) return grant_of(store_->get(kTicketPrefix + hash_secret(token)), kind);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hash_secret(token));
  if (it == entries_.end() || it->second.kind != kind || it->second.expires_at <= now_ms())
    return std::nullopt;
  return it->second.grant;
}

void TicketBook::forget_session(const std::string& session_id) {
  if (store_) {
    for (const auto& digest : store_->take_set(kSessionTicketsPrefix + session_id))
      store_->erase(kTicketPrefix + digest);
    return;
  }
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.grant.session_id == session_id; });
}

// Takes no lock itself; issue calls it with mutex_ held.
void TicketBook::purge(std::int64_t now) {
  std::erase_if(entries_, [&](const auto& kv) { return kv.second.expires_at <= now; });
}

}  // namespace brindlow::server
