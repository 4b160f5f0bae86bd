// Host names from link previews and the image proxy reach the address policy: every literal the parser
// accepts prints and parses back to the same address, the policy agrees with itself on ports 80 and 443,
// and nothing crashes on any text.
#include <cstdlib>
#include <string_view>

#include "server/fetch/address_policy.hpp"

using namespace brindlow::server::fetch;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_allowed_endpoint(text);
  auto address = parse_ip_literal(text);
  if (!address) return 0;
  auto printed = to_string(*address);
  auto again = parse_ip_literal(printed);
  if (!again || !(*again == *address)) std::abort();
  bool is_public = is_public_address(*address);
  if (connection_allowed(*address, 443, {}) != is_public || connection_allowed(*address, 80, {}) != is_public)
    std::abort();
  if (connection_allowed(*address, 22, {})) std::abort();
  return 0;
}
