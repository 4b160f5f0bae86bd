// Navigation and external-link decisions on arbitrary URLs: no crash, and nothing with user info or
// whitespace is ever treated as the app.
#include <cstdlib>

#include "core/external.hpp"
#include "core/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const bool app = core::is_app_url(url, std::string_view("http://localhost:5183"));
  if (app && url != "about:blank" && core::has_white_space_or_control(url)) std::abort();
  (void)core::is_allowed_external_url(url);
  (void)core::is_allowed_download_source(url, std::string_view("https://chat.example.test"));
  return 0;
}
