#pragma once
// Semantic versions as the update feed and the running program state them ("1.2.3", "1.2.3-rc.1",
// build metadata "+x" ignored). A feed only offers an update when its version is strictly newer.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
};

// nullopt for anything that is not MAJOR.MINOR.PATCH[-PRE][+BUILD] (a leading "v" is accepted).
std::optional<SemVer> parse_semver(std::string_view text);
// Precedence order: numeric fields, then a release above its pre-releases, then identifier by identifier.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace core
