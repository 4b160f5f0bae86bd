// Spool content as found on disk: selection never yields more than five records, and every selected
// record survives a write and re-read unchanged.
#include <cstdlib>

#include "core/crash.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto records = core::select_spool_records(content);
  if (records.size() > core::kMaxTakenRecords) std::abort();
  for (const auto& record : records) {
    const std::string line = core::format_spool_line(record);
    const auto again = core::parse_spool_line(std::string_view(line).substr(0, line.size() - 1));
    if (!again || *again != record) std::abort();
    (void)core::to_json(core::to_crash_record(record)).dump();
  }
  return 0;
}
