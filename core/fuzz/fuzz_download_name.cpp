// Download names and redaction on arbitrary text: the chosen name is never empty, never a path, never
// longer than 121 characters (a guarded device name gains "_"), and redaction always yields valid text
// from valid text.
#include <cstdlib>

#include "core/crash.hpp"
#include "core/external.hpp"
#include "core/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string name = core::choose_download_name(text, [](const std::string&) { return false; });
  if (name.empty() || name.find_first_of("/\\<>:\"|?*") != std::string::npos || core::char_count(name) > 121)
    std::abort();
  if (core::is_valid_utf8(text)) {
    if (!core::is_valid_utf8(core::redact(text, std::string_view("/home/ann")))) std::abort();
    if (!core::is_valid_utf8(core::clean_crash_text(text, core::LineBreaks::Keep))) std::abort();
  }
  return 0;
}
