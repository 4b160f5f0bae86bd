/*
 * Fetches one URL with a blocking libcurl request and returns the status with the whole body in
 * memory. http_get first decides, through is_loopback_http_url, whether this request may use plain
 * http, then hands libcurl a Sink that on_data fills and that cuts the transfer off at the
 * caller's size cap. A non-2xx status still counts as a response, so callers must check it
 * themselves.
 */
#include "http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/app.hpp"
#include "core/text.hpp"

namespace shell::update {
namespace {

struct Sink {
  std::string body;
  std::size_t max_bytes;
  bool overflow = false;
};

// libcurl calls this once per chunk. With a cap of 10 and 8 bytes held, a chunk of 2 fits exactly,
// while a chunk of 3 would make 11 and is refused before it is appended.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (sink->body.size() + bytes > sink->max_bytes) {
    // libcurl reports the short count as a plain write error; this flag lets http_get tell a body
    // over the cap from a transport failure.
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->body.append(data, bytes);
  return bytes;
}

}  // namespace

bool is_loopback_http_url(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  const std::string lower = core::ascii_lower(url);
  if (!std::string_view(lower).starts_with(kScheme)) return false;
  // The whole authority must be a loopback host with at most a numeric port: a user-info part
  // ("http://127.0.0.1:80@elsewhere/") or a longer host name would send plain http to another machine.
  const std::string_view rest = std::string_view(lower).substr(kScheme.size());
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (!authority.starts_with(host)) continue;
    const std::string_view port = authority.substr(host.size());
    if (port.empty()) return true;
    // A colon and up to five digits make at most 6 characters. For "127.0.0.1.example" the
    // remainder starts with a dot, so the longer host name is turned down here.
    if (port.front() != ':' || port.size() > 6) return false;
    return std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  return false;
}

std::expected<HttpResponse, HttpError> http_get(const std::string& url, std::string_view accept,
                                                std::size_t max_bytes, bool allow_loopback_http) {
  static std::once_flag global_init;
  // Global setup must happen once before any handle is used, and the background thread and a
  // command thread can both arrive here first.
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(HttpError{"could not start the HTTP client"});
  const std::string accept_header = "Accept: " + std::string(accept);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, accept_header.c_str()), &curl_slist_free_all);
  const std::string user_agent = std::string(core::kProductName) + "/" + std::string(core::kAppVersion) +
                                 " (" + std::string(core::kPlatform) + ")";
  // Both conditions are needed: the caller's permission alone does not open plain http to other
  // hosts, which then stay limited to https.
  const bool plain_http = allow_loopback_http && is_loopback_http_url(url);

  Sink sink{{}, max_bytes};
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, plain_http ? "http" : "https");
  // Applies to loopback requests too: a test server reached over http can redirect only to an
  // https address.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a process with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 20L);
  // A stalled transfer ends; a slow but moving one may take as long as it needs.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 512L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
  // libcurl keeps the list pointer without copying it, so headers must outlive the transfer.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    if (sink.overflow)
      return std::unexpected(HttpError{"response larger than " + std::to_string(max_bytes) + " bytes", true});
    // Some failures leave the error buffer empty; the generic text for the code stands in then.
    return std::unexpected(HttpError{error_text[0] != '\0' ? error_text : curl_easy_strerror(code)});
  }
  return HttpResponse{status, std::move(sink.body)};
}

}  // namespace shell::update
