#pragma once
// Switches that only the test suites set. Without them the program behaves as shipped; release builds
// (BRINDLOW_TEST_HOOKS off) ignore them.
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// KESTRUNE_TEST_AUTOMATION: lets WebKit's WebDriver start and drive the main window's page.
bool automation_allowed();

// KESTRUNE_TEST_WEB_ROOT: serve the internal origin from this folder instead of the embedded client, so a
// suite can load a fixture page that boots on its own terms.
std::optional<std::string> test_web_root();
std::optional<std::string> read_test_web_root(std::string_view asset_path);

}  // namespace shell
