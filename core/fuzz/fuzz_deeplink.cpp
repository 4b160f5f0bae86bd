// Any text either fails with a kind or parses to a link whose canonical text parses back to the same link.
#include <cstdlib>

#include "core/deeplink.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto link = core::parse_deep_link(text);
  if (!link) return 0;
  const auto again = core::parse_deep_link(core::canonical(*link));
  if (!again || *again != *link) std::abort();
  if (core::redacted(*link).find("<redacted>") == std::string::npos &&
      !std::holds_alternative<core::ConversationLink>(*link))
    std::abort();
  return 0;
}
