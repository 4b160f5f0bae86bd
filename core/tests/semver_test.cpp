/*
 * Checks version parsing and ordering. Parsing gives no value for malformed text, and comparison
 * follows the precedence rules, including those for pre-releases.
 */
#include "core/semver.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(SemVer, ParsesOnlyWellFormedVersions) {
  // A leading v is accepted, as are hyphens inside a pre-release part.
  for (std::string_view good : {"0.1.33", "v1.2.3", "1.0.0-rc.1", "1.0.0-alpha-2+build.7", "10.20.30"})
    EXPECT_TRUE(parse_semver(good)) << good;
  // Numbers may not have leading zeros, not even in a pre-release part, and the last input does
  // not fit in 64 bits.
  for (std::string_view bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+",
                               "1..3", " 1.2.3", "1.2.3-a..b", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
}

TEST(SemVer, OrdersByPrecedence) {
  // Each version is lower than the next.
  const std::string_view ascending[] = {
      "0.1.9",        "0.1.33",        "0.2.0",      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0",       "1.0.1",         "10.0.0"};
  // Neighbours are compared in both directions. Numeric parts compare as numbers, so beta.2 is
  // below beta.11, and a number ranks below a word, so alpha.1 is below alpha.beta.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto lower = parse_semver(ascending[i]), higher = parse_semver(ascending[i + 1]);
    EXPECT_TRUE(compare(*lower, *higher) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare(*higher, *lower) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Neither build metadata nor the leading v affects the order.
  EXPECT_TRUE(compare(*parse_semver("1.2.3+a"), *parse_semver("v1.2.3+b")) == 0);
}

}  // namespace
}  // namespace core
