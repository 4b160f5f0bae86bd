// A run marker as found on disk: parsed markers round-trip and always give a well-formed record.
#include <cstdlib>

#include "core/crash.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto marker = core::parse_marker(content);
  if (!marker) return 0;
  if (core::parse_marker(core::format_marker(*marker)) != marker) std::abort();
  const auto record = core::make_unclean_exit_record(*marker, marker->last_alive_ms);
  const std::string line = core::format_spool_line(record);
  if (!core::parse_spool_line(std::string_view(line).substr(0, line.size() - 1))) std::abort();
  return 0;
}
