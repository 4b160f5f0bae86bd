/*
 * Turns the update feed's JSON into a Manifest and builds the URL that feed is fetched from.
 * Parsing stops at the first bad member and names it in the error; whether the version and
 * signature mean anything is left to the code that uses them.
 */
#include "shell_update/manifest.hpp"

#include <nlohmann/json.hpp>

namespace shell::update {
namespace {

// A JSON null counts as absent: an error for a required member, an empty string for an optional
// one. A required member that is present but empty passes.
std::expected<std::string, std::string> string_member(const nlohmann::json& object, const char* name,
                                                      bool required) {
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) {
    if (required) return std::unexpected(std::string(name) + ": missing");
    return std::string();
  }
  if (!found->is_string()) return std::unexpected(std::string(name) + ": not a string");
  return found->get<std::string>();
}

}  // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view json_text) {
  // The false argument turns exceptions off, so malformed text comes back as a discarded value,
  // tested next.
  const nlohmann::json json = nlohmann::json::parse(json_text, nullptr, false);
  if (json.is_discarded()) return std::unexpected(std::string("manifest: not JSON"));
  if (!json.is_object()) return std::unexpected(std::string("manifest: not an object"));
  Manifest manifest;
  const std::pair<const char*, std::string*> fields[] = {{"version", &manifest.version},
                                                         {"url", &manifest.url},
                                                         {"signature", &manifest.signature},
                                                         {"notes", &manifest.notes},
                                                         {"date", &manifest.date}};
  // The order of the table matters: indexes 0 to 2 (version, url, signature) are required, notes
  // and date are optional. A new required field must go before them and raise the 3.
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    auto value = string_member(json, fields[i].first, i < 3);
    if (!value) return std::unexpected(value.error());
    *fields[i].second = std::move(*value);
  }
  if (manifest.url.empty()) return std::unexpected(std::string("url: empty"));
  return manifest;
}

// Target "linux" and arch "x86_64" give "/kestrune/latest/linux-x86_64.json" after the origin,
// whose trailing slashes are dropped so the join has just one.
std::string feed_url(std::string_view origin, std::string_view target, std::string_view arch) {
  std::string path = "/kestrune/latest/{{target}}-{{arch}}.json";
  // 10 and 8 are the lengths of the two placeholders, braces included; they must change together
  // with the template text.
  path.replace(path.find("{{target}}"), 10, target);
  path.replace(path.find("{{arch}}"), 8, arch);
  while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
  return std::string(origin) + path;
}

}  // namespace shell::update
