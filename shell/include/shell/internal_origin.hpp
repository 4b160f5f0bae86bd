#pragma once
// The internal origin kestrune://localhost/ that serves the embedded web client to the main window.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::string_view internal_scheme = "kestrune";
inline constexpr std::string_view internal_origin = "kestrune://localhost";
inline constexpr std::string_view start_page_url = "kestrune://localhost/index.html";

// The policy every HTML response of the internal origin carries.
std::string_view content_security_policy();

struct Header {
  std::string name;
  std::string value;
};

struct InternalResponse {
  int status = 404;
  std::string body;
  std::vector<Header> headers;  // Content-Type always first
};

// Maps a request path of the internal origin to an embedded file: "/" and client-side routes (no entry and
// no file extension) serve "/index.html"; anything else without an entry is a 404.
std::string resolve_asset_path(std::string_view request_path);

std::string_view content_type_for(std::string_view asset_path);

// Source of the files to serve; the embedded store in the product, a folder under the test switch.
using AssetSource = std::optional<std::string> (*)(std::string_view asset_path);

InternalResponse serve_internal(std::string_view request_path, AssetSource source);

}  // namespace shell
