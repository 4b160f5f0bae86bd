// The packer's output read back through the shell's store: every file decodes to its exact bytes.
#include "shell/asset_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// In this test binary the linked table is the fixture's.
const asset_packer::PackedTable& table() {
  return asset_packer::embedded_table;
}

TEST(AssetStore, EveryFixtureFileRoundTripsExactly) {
  const std::filesystem::path root = FIXTURE_WEB;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Store keys are root-relative with a leading slash and forward slashes:
    // <root>/assets/noise.bin becomes "/assets/noise.bin".
    const std::string key = "/" + entry.path().lexically_relative(root).generic_string();
    const auto decoded = shell::get_asset_from(table(), key);
    ASSERT_TRUE(decoded.has_value()) << key;
    EXPECT_EQ(*decoded, read_file(entry.path())) << key;
  }
  // The loop shows only that the files are in the table; equal counts also rule out entries with
  // no file behind them.
  EXPECT_EQ(files, table().entries.size());
  // Without this floor an empty fixture directory would pass, with 0 files matching 0 entries.
  EXPECT_GE(files, 5U);
}

TEST(AssetStore, LookupIsExact) {
  // Near misses in case, slashes, extension or query must all fail, as the lookup does not
  // normalize its key.
  for (const char* miss :
       {"/Index.html", "/index.html/", "index.html", "/index.htm", "/", "", "/assets/", "/index.html?x=1"}) {
    EXPECT_FALSE(shell::get_asset_from(table(), miss).has_value()) << miss;
  }
}

TEST(AssetStore, DecoderRejectsEntriesThatStopEarlyOrRunLong) {
  const auto* entry = asset_packer::find_packed(table(), "/assets/noise.bin");
  ASSERT_NE(entry, nullptr);
  // Each variant alters one field of a copy, so the table stays intact: the declared plain size is
  // one too large, then one too small, then only half the packed bytes are offered.
  auto longer = *entry;
  longer.plain_size += 1;
  EXPECT_FALSE(shell::decode_asset(longer).has_value());
  auto shorter = *entry;
  shorter.plain_size -= 1;
  EXPECT_FALSE(shell::decode_asset(shorter).has_value());
  auto truncated = *entry;
  truncated.size /= 2;
  EXPECT_FALSE(shell::decode_asset(truncated).has_value());
}

}  // namespace
