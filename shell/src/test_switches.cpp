/*
 * Reads environment variables that let tests enable automation and serve web files from a
 * directory, honoured only when BRINDLOW_TEST_HOOKS is nonzero. read_test_web_root gets its
 * directory from test_web_root and answers nothing when there is no root or the file cannot be
 * opened.
 */
#include "shell/test_switches.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace shell {

#ifndef BRINDLOW_TEST_HOOKS
#define BRINDLOW_TEST_HOOKS 0
#endif

// Release builds compile the switches out: the program then behaves as shipped whatever the environment.
bool automation_allowed() {
  if (!BRINDLOW_TEST_HOOKS) return false;
  const char* value = std::getenv("KESTRUNE_TEST_AUTOMATION");
  return value != nullptr && *value != '\0';
}

std::optional<std::string> test_web_root() {
  if (!BRINDLOW_TEST_HOOKS) return std::nullopt;
  const char* value = std::getenv("KESTRUNE_TEST_WEB_ROOT");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> read_test_web_root(std::string_view asset_path) {
  const auto root = test_web_root();
  if (!root) return std::nullopt;
  // The leading slash must go, because appending an absolute path would replace the root.
  // Normalizing moves surplus ".." to the front, so "/a/../../b" becomes "../b" and the
  // first-component check rejects it.
  const std::filesystem::path relative = std::filesystem::path(asset_path).relative_path().lexically_normal();
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  const auto file = std::filesystem::path(*root) / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

}  // namespace shell
