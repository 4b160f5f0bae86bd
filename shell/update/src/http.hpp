#pragma once
// One blocking HTTP GET with libcurl: TLS peers and host names verified, https only (plain http only to a
// loopback host when the caller allows it), redirects followed over https, a size cap on the body.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace shell::update {

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpError {
  std::string text;
  bool too_large = false;  // an answer came but its body passed the cap; otherwise there was no HTTP answer
};

std::expected<HttpResponse, HttpError> http_get(const std::string& url, std::string_view accept,
                                                std::size_t max_bytes, bool allow_loopback_http);

bool is_loopback_http_url(std::string_view url);

}  // namespace shell::update
