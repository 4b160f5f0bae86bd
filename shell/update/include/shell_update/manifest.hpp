#pragma once
// The update feed's manifest: one JSON object per target and architecture at
// <download origin>/kestrune/latest/<target>-<arch>.json. See shell/update/README.md for the format.

#include <expected>
#include <string>
#include <string_view>

namespace shell::update {

struct Manifest {
  std::string version;    // semantic version of the release
  std::string url;        // the package: the new program file
  std::string signature;  // the package's .minisig file text
  std::string notes;      // release notes, may be empty
  std::string date;       // RFC 3339 publication time, may be empty
};

// Errors are "<field>: <problem>" texts.
std::expected<Manifest, std::string> parse_manifest(std::string_view json_text);

// "/kestrune/latest/{{target}}-{{arch}}.json" under the origin, placeholders filled in.
std::string feed_url(std::string_view origin, std::string_view target, std::string_view arch);

}  // namespace shell::update
