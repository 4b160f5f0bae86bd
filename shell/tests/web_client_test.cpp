// The embedded web client matches web/dist file for file, and each file decodes to its kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/asset_store.hpp"
#include "shell/internal_origin.hpp"

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// The leading bytes each kind of file starts with, where the kind has a fixed signature.
bool looks_like_its_kind(std::string_view path, std::string_view bytes) {
  // Most checks follow the type the shell would serve, so a wrong content_type_for answer can fail
  // here as well; fonts go by extension.
  const auto type = shell::content_type_for(path);
  if (path.ends_with(".woff2")) return bytes.starts_with("wOF2");
  if (type == "image/png") return bytes.starts_with("\x89PNG");
  // The explicit length is needed because the literal starts with a NUL: read as a C string it
  // would be empty, and every file would match.
  if (type == "image/x-icon") return bytes.starts_with(std::string_view("\0\0\1\0", 4));
  // Searched for anywhere, since an XML declaration or comment may come before the root element.
  if (type == "image/svg+xml") return bytes.find("<svg") != std::string_view::npos;
  if (type.starts_with("text/html")) return bytes.find("<html") != std::string_view::npos;
  // Kinds with no check above, such as scripts, pass.
  return true;
}

TEST(EmbeddedWebClient, MatchesTheBuildOutputItWasPackedFrom) {
  const std::filesystem::path root = WEB_DIST;
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "web/dist was not built; the store is empty";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string key = "/" + entry.path().lexically_relative(root).generic_string();
    const auto decoded = shell::get_asset(key);
    ASSERT_TRUE(decoded.has_value()) << key << " is not in the store: rebuild the shell after the web client";
    EXPECT_EQ(decoded->size(), std::filesystem::file_size(entry.path())) << key;
    EXPECT_EQ(*decoded, read_file(entry.path())) << key;
    // Comparing bytes cannot notice a build output that is itself the wrong kind, such as HTML
    // saved under a .png name; this can.
    EXPECT_TRUE(looks_like_its_kind(key, *decoded)) << key;
  }
  // Catches entries left in the table for files the build output no longer has, which the loop
  // over files cannot see.
  EXPECT_EQ(files, asset_packer::embedded_table.entries.size());
  EXPECT_TRUE(shell::has_asset("/index.html"));
}

}  // namespace
