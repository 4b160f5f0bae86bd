#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "server/fetch/address_policy.hpp"

namespace brindlow::server::fetch {

struct FetchLimits {
  std::size_t max_bytes = 1024 * 1024;
  long timeout_ms = 5000;
  long max_redirects = 3;
  // Images must arrive whole; for pages the first max_bytes are enough to read the head.
  bool truncate_ok = false;
};

enum class FetchError {
  none,
  invalid_url,  // not an absolute http(s) URL of sane shape
  refused,      // some connection (first or after a redirect) would reach a refused address or port
  too_large,
  timeout,
  too_many_redirects,
  failed,  // network or TLS failure
};

struct FetchResult {
  FetchError error = FetchError::none;
  long status = 0;
  std::string content_type;  // lower-cased, without parameters
  std::string body;
  bool truncated = false;
  std::string final_url;
};

struct FetchPolicy {
  std::vector<AllowedEndpoint> dev_allow;
  // Off on development servers: then only literal addresses (and "localhost") are fetched, so not even
  // a name lookup leaves the machine; the allow-list decides the rest.
  bool outside = true;
};

// Only http and https URLs, at most 2048 bytes, no spaces or control characters, no user info.
bool is_fetchable_url(const std::string& url);

// Fetches a URL with libcurl, following redirects itself so that each hop is checked like the first.
// Every connection is checked on the address it is about to connect to, so a name that resolves (or
// re-resolves) to an internal address is refused. Proxies from the environment are ignored: they would
// connect on our behalf, past the check.
FetchResult fetch_url(const std::string& url, const FetchLimits& limits, const FetchPolicy& policy,
                      const char* accept);

// False for literal addresses and "localhost" (which libcurl answers itself): those never cause a DNS query.
bool needs_name_lookup(const std::string& url);

// The host of an absolute http(s) URL, lower-cased, without port or brackets.
std::string url_host(const std::string& url);

const char* fetch_error_code(FetchError error);

}  // namespace brindlow::server::fetch
