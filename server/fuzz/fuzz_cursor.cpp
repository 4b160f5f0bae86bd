// Realtime cursors come from clients on every reconnect: parsing never crashes, and what parses is the
// one canonical spelling of its value (it prints back to the same text).
#include <cstdlib>
#include <string_view>

#include "server/realtime/cursor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto cursor = brindlow::server::Cursor::parse(text);
  if (!cursor) return 0;
  if (cursor->text() != text) std::abort();
  auto again = brindlow::server::Cursor::parse(cursor->text());
  if (!again || *again != *cursor) std::abort();
  return 0;
}
