// Any page a link points at: the head reader never crashes, its texts are valid UTF-8 within their
// bounds and free of control characters, and the image it offers is https or nothing.
#include <cstdlib>
#include <string_view>

#include "server/app/validate.hpp"
#include "server/fetch/page_preview.hpp"

using namespace brindlow::server;

namespace {
void check_text(const std::string& text, std::size_t max) {
  if (!valid_utf8(text) || utf8_length(text) > max) std::abort();
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  (void)fetch::sniff_image_type(html);
  auto preview = fetch::parse_page_head(html, "https://example.com/a/page");
  check_text(preview.title, 150);
  check_text(preview.description, 300);
  check_text(preview.site_name, 60);
  if (!preview.image.empty() && preview.image.rfind("https://", 0) != 0) std::abort();
  check_text(fetch::clean_text(html, 40), 40);
  return 0;
}
