// Any KESTRUNE_SERVER value either fails with a kind or gives an origin that resolves to itself.
#include <cstdlib>

#include "core/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto config = core::resolve_server_config(text, std::nullopt);
  if (!config) return 0;
  const auto again = core::resolve_server_config(config->server_origin, std::nullopt);
  if (!again || again->server_origin != config->server_origin || again->ws_base != config->ws_base)
    std::abort();
  return 0;
}
