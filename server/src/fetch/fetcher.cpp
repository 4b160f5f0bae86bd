/*
 * Fetches a URL over http or https under a size cap, one overall deadline and an address check for
 * each socket. fetch_url follows redirects itself: every round checks the URL again, hands
 * perform_once the time that is left and maps the outcome to a FetchResult. perform_once runs a
 * single libcurl transfer whose callbacks, open_checked_socket and collect, share a Transfer. That
 * object takes the limits in and brings the body and the two flags back, since libcurl's own error
 * code does not tell why a callback stopped it.
 */
#include "server/fetch/fetcher.hpp"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

namespace brindlow::server::fetch {

namespace {

// Both pointers are borrowed: they must be set before the transfer starts and outlive it. Each hop
// gets a fresh Transfer, so the body of a redirect response never mixes with the final one.
struct Transfer {
  const FetchLimits* limits = nullptr;
  const std::vector<AllowedEndpoint>* dev_allow = nullptr;
  std::string body;
  bool refused = false;
  bool over_limit = false;
};

// Reads any family but AF_INET as IPv6, so the caller must have ruled out the others first.
std::uint16_t port_of(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    sockaddr_in v4;
    std::memcpy(&v4, address, sizeof v4);
    return ntohs(v4.sin_port);
  }
  sockaddr_in6 v6;
  std::memcpy(&v6, address, sizeof v6);
  return ntohs(v6.sin6_port);
}

// Called by libcurl for every socket it is about to connect, after name resolution: the one place
// where the address that will really be contacted is known.
curl_socket_t open_checked_socket(void* user, curlsocktype purpose, curl_sockaddr* target) {
  auto* transfer = static_cast<Transfer*>(user);
  if (purpose != CURLSOCKTYPE_IPCXN) {
    transfer->refused = true;
    return CURL_SOCKET_BAD;
  }
  auto* address = reinterpret_cast<const sockaddr*>(&target->addr);
  auto ip = address_of(address);
  // address_of is tested first, and the short circuit keeps port_of away from families it cannot
  // read.
  if (!ip || !connection_allowed(*ip, port_of(address), *transfer->dev_allow)) {
    // The flag is never cleared. If a host resolves to several addresses, one refused attempt is
    // enough for fetch_url to report a refusal.
    transfer->refused = true;
    return CURL_SOCKET_BAD;
  }
  return ::socket(target->family, target->socktype, target->protocol);
}

// Keeps the body at or below max_bytes, so the subtraction for room cannot wrap. With a cap of 100
// and 90 bytes held, a chunk of 20 adds 10, sets over_limit and returns 0; libcurl treats a count
// other than the one it passed as a write error.
size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  auto bytes = size * count;
  auto room = transfer->limits->max_bytes - transfer->body.size();
  if (bytes > room) {
    transfer->body.append(data, room);
    transfer->over_limit = true;
    return 0;  // stops the transfer: nothing past the cap is ever read
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// libcurl's global setup has to precede the first handle, and call_once keeps concurrent first
// fetches from running it twice.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

}  // namespace

// Judges the text alone; which address may be contacted is decided later, at the socket. Blanks
// and control characters are refused anywhere in the URL.
bool is_fetchable_url(const std::string& url) {
  if (url.empty() || url.size() > 2048) return false;
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
    return false;
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t rest = 0;
  if (lower.rfind("http://", 0) == 0)
    rest = 7;
  else if (lower.rfind("https://", 0) == 0)
    rest = 8;
  else
    return false;
  auto authority = url.substr(rest, url.find_first_of("/?#", rest) - rest);
  return !authority.empty() && authority.find('@') == std::string::npos;
}

std::string url_host(const std::string& url) {
  auto start = url.find("://");
  if (start == std::string::npos) return {};
  start += 3;
  auto authority = url.substr(start, url.find_first_of("/?#", start) - start);
  std::string host;
  if (!authority.empty() && authority[0] == '[')
    host = authority.substr(1, authority.find(']') - 1);
  else
    host = authority.substr(0, authority.find(':'));
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

namespace {

struct Hop {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string content_type;
  std::string location;
};

Hop perform_once(const std::string& url, long timeout_ms, Transfer& transfer, const char* accept) {
  Hop hop;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    hop.code = CURLE_FAILED_INIT;
    return hop;
  }
  curl_slist* headers = curl_slist_append(nullptr, (std::string("Accept: ") + accept).c_str());
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects stay off here so that fetch_url can check each target before it is contacted.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  // Keeps libcurl from using signals for timeouts, which do not suit a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  // The asterisk exempts every host from proxying. Through a proxy, the socket callback would see
  // the proxy's address instead of the target's.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  // An announced length over the cap ends an image fetch before its body is read.
  if (!transfer.limits->truncate_ok)
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limits->max_bytes));
  curl_easy_setopt(h, CURLOPT_USERAGENT, "BrindlowPreview/1.0");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  hop.code = curl_easy_perform(h);
  // libcurl does not copy the header list, so it can be freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.status);
  char* type = nullptr;
  // The returned pointer belongs to the handle, so the text is copied before the handle is cleaned
  // up on return. "Text/HTML; charset=utf-8" is stored as "text/html".
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
  if (type) {
    std::string t(type);
    t = t.substr(0, t.find(';'));
    t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }), t.end());
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    hop.content_type = t;
  }
  char* location = nullptr;
  // libcurl gives the target as an absolute URL, with a relative Location already resolved, or
  // null when there is no redirect.
  curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
  if (location) hop.location = location;
  return hop;
}

}  // namespace

// "localhost" is exempt, so it passes even when policy.outside is off. The socket check still
// applies, and a loopback address gets through that only with a dev_allow entry.
bool needs_name_lookup(const std::string& url) {
  auto host = url_host(url);
  return host != "localhost" && !parse_ip_literal(host).has_value();
}

FetchResult fetch_url(const std::string& url, const FetchLimits& limits, const FetchPolicy& policy,
                      const char* accept) {
  FetchResult result;
  init_curl_once();
  // One deadline spans all hops, so a chain of slow redirects cannot add up to more than
  // timeout_ms. The steady clock ignores changes to the system time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeout_ms);
  std::string current = url;
  for (long redirects = 0;; ++redirects) {
    if (!is_fetchable_url(current)) {
      // In the first round the bad URL came from the caller; later it came from a server's
      // redirect.
      result.error = redirects == 0 ? FetchError::invalid_url : FetchError::refused;
      return result;
    }
    if (!policy.outside && needs_name_lookup(current)) {
      result.error = FetchError::refused;
      return result;
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.error = FetchError::timeout;
      return result;
    }
    Transfer transfer;
    transfer.limits = &limits;
    transfer.dev_allow = &policy.dev_allow;
    auto hop = perform_once(current, static_cast<long>(left.count()), transfer, accept);
    result.status = hop.status;
    result.content_type = hop.content_type;
    result.final_url = current;
    bool too_large = transfer.over_limit || hop.code == CURLE_FILESIZE_EXCEEDED;
    // The order of these tests matters. A refused socket and a full body both leave a general
    // libcurl error in hop.code, so the flags are read before the code. With truncate_ok, a body
    // cut at the cap counts as a success.
    if (transfer.refused) {
      result.error = FetchError::refused;
    } else if (too_large && !limits.truncate_ok) {
      result.error = FetchError::too_large;
    } else if (too_large) {
      result.truncated = true;
      result.body = std::move(transfer.body);
    } else if (hop.code == CURLE_OPERATION_TIMEDOUT) {
      result.error = FetchError::timeout;
    } else if (hop.code != CURLE_OK) {
      result.error = FetchError::failed;
    } else if (hop.status >= 300 && hop.status < 400 && !hop.location.empty()) {
      // With max_redirects at 3, rounds 0, 1 and 2 may each follow a redirect, so at most four
      // requests are made.
      if (redirects == limits.max_redirects) {
        result.error = FetchError::too_many_redirects;
        return result;
      }
      current = hop.location;
      continue;
    } else {
      // Any other status lands here too, a 404 included, so callers have to look at result.status
      // as well as the error.
      result.body = std::move(transfer.body);
    }
    return result;
  }
}

const char* fetch_error_code(FetchError error) {
  switch (error) {
    case FetchError::none:
      return "ok";
    case FetchError::invalid_url:
      return "invalid_url";
    case FetchError::refused:
      return "url_not_allowed";
    case FetchError::too_large:
      return "too_large";
    case FetchError::timeout:
      return "fetch_timeout";
    case FetchError::too_many_redirects:
      return "too_many_redirects";
    case FetchError::failed:
      return "fetch_failed";
  }
  // Reached only for a value outside the enumerators.
  return "fetch_failed";
}

}  // namespace brindlow::server::fetch
