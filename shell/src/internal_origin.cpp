/*
 * Answers requests for the app's own pages from an asset source passed in by the caller.
 * serve_internal maps the path to an asset, falls back to the index page for client-side routes,
 * and then picks the headers from the path it ended up serving. HTML answers also carry the
 * content security policy.
 */
#include "shell/internal_origin.hpp"

#include <array>
#include <optional>
#include <utility>

namespace shell {
namespace {

// Only the last segment counts, so "/v1.2/list" has no extension and "/app.min.js" has "js". The
// view points into the given path.
std::string_view extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

}  // namespace

// The adjacent literals join into one header value, so each directive but the last must keep its
// closing "; ". Inline code is allowed for styles but not for scripts.
std::string_view content_security_policy() {
  // frame-src 'none' on top of the usual list: the bridge trusts only the top frame, so no frame may load.
  return "default-src 'self'; "
         "script-src 'self'; "
         "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
         "font-src 'self' data: https://fonts.gstatic.com; "
         "img-src 'self' data: blob: https: http://127.0.0.1:* http://localhost:*; "
         "media-src 'self' data: blob: https: http://127.0.0.1:* http://localhost:*; "
         "connect-src 'self' ipc: https: wss: http://127.0.0.1:* ws://127.0.0.1:* http://localhost:* "
         "ws://localhost:*; "
         "object-src 'none'; "
         "base-uri 'self'; "
         "form-action 'none'; "
         "frame-ancestors 'none'; "
         "frame-src 'none'";
}

std::string_view content_type_for(std::string_view asset_path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> types{{
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"txt", "text/plain; charset=utf-8"},
      {"wasm", "application/wasm"},
      {"xml", "application/xml"},
  }};
  const auto ext = extension_of(asset_path);
  // The comparison is case-sensitive: "PNG" matches no entry and falls through to the defaults
  // below.
  for (const auto& [known, type] : types) {
    if (ext == known) return type;
  }
  // The app-link association documents are JSON without an extension.
  if (asset_path.starts_with("/.well-known/")) return "application/json";
  return "application/octet-stream";
}

std::string resolve_asset_path(std::string_view request_path) {
  if (request_path.empty() || request_path == "/") return "/index.html";
  return std::string(request_path);
}

InternalResponse serve_internal(std::string_view request_path, AssetSource source) {
  std::string path = resolve_asset_path(request_path);
  auto body = source(path);
  // Only paths without an extension fall back. A missing "/old.js" stays a 404, so a script
  // request is not answered with HTML.
  if (!body && extension_of(path).empty()) {
    // A client-side route such as "/c/123": the client's router takes it from the page's location.
    path = "/index.html";
    body = source(path);
  }
  InternalResponse response;
  if (!body) {
    response.status = 404;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}};
    response.body = "not found";
    return response;
  }
  // The type comes from the path after the fallback. "/c/123" is therefore sent as text/html with
  // the policy, where the original path would have given application/octet-stream.
  const auto type = content_type_for(path);
  response.status = 200;
  response.body = std::move(*body);
  // nosniff holds the browser to the declared type, and no-cache makes it revalidate a stored copy
  // before using it.
  response.headers = {{"Content-Type", std::string(type)},
                      {"X-Content-Type-Options", "nosniff"},
                      {"Cache-Control", "no-cache"}};
  // A prefix test, because the type also carries a charset.
  if (type.starts_with("text/html"))
    response.headers.push_back({"Content-Security-Policy", std::string(content_security_policy())});
  return response;
}

}  // namespace shell
