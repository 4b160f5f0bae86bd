// GET /api/image-proxy and GET /api/link-preview: the only places where the server fetches what a
// message body points at. Every connection is checked against the address policy (see fetch/), so a
// body cannot make the server reach its own machine or network.
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "server/fetch/fetcher.hpp"
#include "server/fetch/page_preview.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {

constexpr std::size_t kImageLimit = 5 * 1024 * 1024;
constexpr std::size_t kPageLimit = 1024 * 1024;
constexpr std::int64_t kTitledTtlMs = 60 * 60 * 1000;
constexpr std::int64_t kUntitledTtlMs = 5 * 60 * 1000;
constexpr std::int64_t kImageTtlMs = 10 * 60 * 1000;
constexpr std::size_t kImageCacheBytes = 32 * 1024 * 1024;

// Least recently used out first, each entry with its own expiry and weight.
template <typename Value>
class ExpiringCache {
 public:
  ExpiringCache(std::size_t max_entries, std::size_t max_weight)
      : max_entries_(max_entries), max_weight_(max_weight) {}

  std::optional<Value> get(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    if (it->second->expires_at <= now_ms()) {
      drop(it->second);
      return std::nullopt;
    }
    order_.splice(order_.end(), order_, it->second);
    return it->second->value;
  }

  void put(const std::string& key, Value value, std::size_t weight, std::int64_t ttl_ms) {
    std::lock_guard lock(mutex_);
    if (weight > max_weight_) return;
    if (auto it = index_.find(key); it != index_.end()) drop(it->second);
    order_.push_back(Entry{key, std::move(value), weight, now_ms() + ttl_ms});
    index_[key] = std::prev(order_.end());
    weight_ += weight;
    while (order_.size() > max_entries_ || weight_ > max_weight_) drop(order_.begin());
  }

 private:
  struct Entry {
    std::string key;
    Value value;
    std::size_t weight;
    std::int64_t expires_at;
  };
  void drop(typename std::list<Entry>::iterator it) {
    weight_ -= it->weight;
    index_.erase(it->key);
    order_.erase(it);
  }
  std::size_t max_entries_;
  std::size_t max_weight_;
  std::size_t weight_ = 0;
  std::mutex mutex_;
  std::list<Entry> order_;
  std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

struct ProxiedImage {
  std::string type;
  std::string bytes;
};

struct PreviewState {
  fetch::FetchPolicy policy;
  bool previews_enabled = true;
  RateLimiter previews_per_member{60, 60 * 1000};
  RateLimiter images_per_member{300, 60 * 1000};
  ExpiringCache<json> previews{2000, SIZE_MAX};
  ExpiringCache<ProxiedImage> images{256, kImageCacheBytes};
  // Handlers run on the fetch pool, never on the I/O threads. One fetch per caller at a time, so that
  // one person pointing at a slow site holds one of the pool's threads, not all of them.
  std::mutex fetching_mutex;
  std::set<std::string> fetching;
};

// Marks the caller as fetching for the life of a request; a second fetch meanwhile is refused.
class FetchSlot {
 public:
  FetchSlot(PreviewState& state, std::string caller) : state_(state), caller_(std::move(caller)) {
    std::lock_guard lock(state_.fetching_mutex);
    if (!state_.fetching.insert(caller_).second) throw ApiError(503, "busy");
  }
  ~FetchSlot() {
    std::lock_guard lock(state_.fetching_mutex);
    state_.fetching.erase(caller_);
  }
  FetchSlot(const FetchSlot&) = delete;
  FetchSlot& operator=(const FetchSlot&) = delete;

 private:
  PreviewState& state_;
  std::string caller_;
};

std::string requested_url(const Call& c) {
  auto url = c.req.query_param("url");
  if (!url || !fetch::is_fetchable_url(*url)) throw ApiError(400, "invalid_url");
  return *url;
}

[[noreturn]] void fail(fetch::FetchError error) {
  unsigned status = error == fetch::FetchError::invalid_url ? 400
                    : error == fetch::FetchError::refused   ? 403
                    : error == fetch::FetchError::timeout   ? 504
                                                            : 502;
  throw ApiError(status, fetch::fetch_error_code(error));
}

// Spectators are counted by address: a new spectator session is free, an address is not.
std::string rate_key(const Identity& who, const Request& req) {
  return who.member_id.empty() ? "a:" + req.remote_address : who.member_id;
}

Response image_answer(const ProxiedImage& image) {
  Response res;
  res.content_type = image.type;
  res.body = image.bytes;
  return std::move(res)
      .with_header("Cache-Control", "private, max-age=3600")
      .with_header("X-Content-Type-Options", "nosniff")
      .with_header("Content-Security-Policy", "default-src 'none'; sandbox");
}

Response proxy_image(PreviewState& state, const Call& c) {
  const auto& who = c.identity();
  auto url = requested_url(c);
  if (!state.images_per_member.hit(rate_key(who, c.req))) throw ApiError(429, "rate_limited");
  if (auto cached = state.images.get(url)) return image_answer(*cached);
  FetchSlot slot(state, rate_key(who, c.req));
  fetch::FetchLimits limits;
  limits.max_bytes = kImageLimit;
  auto result = fetch::fetch_url(url, limits, state.policy, "image/png,image/jpeg,image/gif,image/webp");
  if (result.error != fetch::FetchError::none) fail(result.error);
  if (result.status < 200 || result.status >= 300) throw ApiError(502, "fetch_failed");
  // The type comes from the bytes: a sender's header may claim anything.
  auto type = fetch::sniff_image_type(result.body);
  if (!type) throw ApiError(415, "not_an_image");
  ProxiedImage image{*type, std::move(result.body)};
  state.images.put(url, image, image.bytes.size(), kImageTtlMs);
  return image_answer(image);
}

json preview_json(const std::string& url, const fetch::FetchResult& result) {
  bool html = result.content_type == "text/html" || result.content_type == "application/xhtml+xml";
  if (result.status < 200 || result.status >= 300 || !html) return nullptr;
  auto head = fetch::parse_page_head(result.body, result.final_url.empty() ? url : result.final_url);
  if (head.title.empty() && head.site_name.empty()) return nullptr;
  json preview = {{"host", fetch::url_host(url)}};
  if (!head.title.empty()) preview["title"] = head.title;
  if (!head.description.empty()) preview["description"] = head.description;
  if (!head.site_name.empty()) preview["siteName"] = head.site_name;
  if (!head.image.empty()) preview["image"] = head.image;
  return preview;
}

Response link_preview(PreviewState& state, const Call& c) {
  if (!state.previews_enabled) throw ApiError(403, "link_preview_disabled");
  const auto& who = c.member();
  auto url = requested_url(c);
  // The fragment never reaches the site; one entry serves every fragment of a page.
  auto key = url.substr(0, url.find('#'));
  if (!state.previews_per_member.hit(rate_key(who, c.req))) throw ApiError(429, "rate_limited");
  if (auto cached = state.previews.get(key)) return Response::json_body({{"preview", *cached}});
  FetchSlot slot(state, rate_key(who, c.req));
  fetch::FetchLimits limits;
  limits.max_bytes = kPageLimit;
  limits.truncate_ok = true;
  auto result = fetch::fetch_url(key, limits, state.policy, "text/html,application/xhtml+xml");
  if (result.error != fetch::FetchError::none) fail(result.error);
  auto preview = preview_json(key, result);
  bool titled = preview.is_object() && preview.contains("title");
  state.previews.put(key, preview, 1, titled ? kTitledTtlMs : kUntitledTtlMs);
  return Response::json_body({{"preview", preview}});
}

}  // namespace

void add_preview_routes(Router& r, Services& s) {
  auto state = std::make_shared<PreviewState>();
  for (const auto& entry : s.settings.dev_fetch_allow)
    if (auto endpoint = fetch::parse_allowed_endpoint(entry)) state->policy.dev_allow.push_back(*endpoint);
  state->policy.outside = s.settings.outside_fetch;
  state->previews_enabled = s.settings.link_previews;
  r.add(
      "GET", "/api/image-proxy", Access::Viewer, [state](Call& c) { return proxy_image(*state, c); },
      Work::Fetch);
  r.add(
      "GET", "/api/link-preview", Access::User, [state](Call& c) { return link_preview(*state, c); },
      Work::Fetch);
}

}  // namespace brindlow::server
