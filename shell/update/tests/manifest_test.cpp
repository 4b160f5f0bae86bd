/*
 * Pins down what parse_manifest accepts, the exact error text for what it refuses, and the address
 * feed_url builds.
 */
#include "shell_update/manifest.hpp"

#include <gtest/gtest.h>

namespace shell::update {
namespace {

TEST(Manifest, ParsesRequiredAndOptionalFields) {
  const auto manifest = parse_manifest(
      R"({"version":"0.1.34","url":"https://d.test/p","signature":"sig","notes":"fixes","date":"2026-12-01T00:00:00Z","extra":1})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "0.1.34");
  EXPECT_EQ(manifest->url, "https://d.test/p");
  EXPECT_EQ(manifest->signature, "sig");
  EXPECT_EQ(manifest->notes, "fixes");
  // A manifest may leave notes out, which reads as empty text; notes of the wrong type are refused
  // below.
  EXPECT_EQ(parse_manifest(R"({"version":"1.0.0","url":"u","signature":"s"})")->notes, "");

  // The part before the colon is the field at fault, or "manifest" when the document as a whole
  // cannot be used.
  const std::pair<std::string_view, std::string_view> bad[] = {
      {"{", "manifest: not JSON"},
      {"[]", "manifest: not an object"},
      {R"({"url":"u","signature":"s"})", "version: missing"},
      {R"({"version":1,"url":"u","signature":"s"})", "version: not a string"},
      {R"({"version":"1.0.0","url":"","signature":"s"})", "url: empty"},
      {R"({"version":"1.0.0","url":"u"})", "signature: missing"},
      {R"({"version":"1.0.0","url":"u","signature":"s","notes":[]})", "notes: not a string"},
  };
  for (const auto& [text, error] : bad) EXPECT_EQ(parse_manifest(text).error(), error) << text;
}

TEST(Manifest, FeedUrlFillsTargetAndArch) {
  // The origin ends in a slash here but not in the updater tests; both forms must give one slash
  // before "kestrune".
  EXPECT_EQ(feed_url("https://dl.example.test/", "linux", "x86_64"),
            "https://dl.example.test/kestrune/latest/linux-x86_64.json");
}

}  // namespace
}  // namespace shell::update
