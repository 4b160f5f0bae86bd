// Request bodies reach the shared input checks: for any JSON body they either return a value within the
// field's bounds or refuse with a 400 naming the field; nothing else escapes and nothing crashes.
#include <cstdlib>
#include <string_view>

#include "server/app/validate.hpp"

using namespace brindlow::server;

namespace {
template <typename F>
void refused_or(F&& check) {
  try {
    check();
  } catch (const ApiError& e) {
    if (e.status() != 400) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (valid_utf8(text)) {
    if (!utf8_code_points(text)) std::abort();
    if (utf8_length(shortened(text, 20)) > 21) std::abort();
    (void)slugify(text);
    (void)trim(text);
    (void)is_reaction_emoji(text);
    (void)valid_email(text);
  }
  auto body = json::parse(text, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return 0;
  refused_or([&] {
    if (utf8_length(text_field(body, "name", 80)) > 80) std::abort();
  });
  refused_or([&] {
    auto topic = optional_text_field(body, "topic", 250);
    if (topic && utf8_length(*topic) > 250) std::abort();
  });
  refused_or([&] { (void)handle_field(body, "handle"); });
  refused_or([&] {
    if (!valid_email(email_field(body, "email"))) std::abort();
  });
  refused_or([&] { (void)password_field(body, "password"); });
  return 0;
}
