/*
 * Checks how the text of an update error is reduced to a short kind and an optional HTTP status,
 * or to no report at all.
 */
#include "core/update_report.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(UpdateReport, ClassifiesCheckErrors) {
  // The kind is the name before the bracket, cut to 40 characters. A status is read for Network
  // only, after the word status in any case; 99, 600 and an overlong number leave it empty.
  // Transport errors, and texts without a kind, give no report.
  const std::pair<std::string, std::optional<UpdateReport>> cases[] = {
      {R"(Network("Download request failed with status: 404 Not Found"))", UpdateReport{"Network", "404"}},
      {R"(Network("STATUS code 503"))", UpdateReport{"Network", "503"}},
      {R"(Network("status: 99"))", UpdateReport{"Network", ""}},
      {R"(Network("status: 600"))", UpdateReport{"Network", ""}},
      {R"(Network("status 99999999999999999999999"))", UpdateReport{"Network", ""}},
      {R"(Network("404 before the word status"))", UpdateReport{"Network", ""}},
      {R"(Network("connection reset"))", UpdateReport{"Network", ""}},
      {"  Minisign(\"bad signature\")", UpdateReport{"Minisign", ""}},
      {R"(BadManifest("status: 404"))", UpdateReport{"BadManifest", ""}},
      {std::string(45, 'K') + "(x)", UpdateReport{std::string(40, 'K'), ""}},
      {R"(Transport("could not resolve host"))", std::nullopt},
      {R"(("no kind"))", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(update_report(text), expected) << text;
}

}  // namespace
}  // namespace core
