#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal.hpp"

namespace brindlow::server::transport {
namespace {

std::string mime_type(const std::filesystem::path& p) {
  static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                           {".js", "text/javascript; charset=utf-8"},
                                                           {".mjs", "text/javascript; charset=utf-8"},
                                                           {".css", "text/css; charset=utf-8"},
                                                           {".json", "application/json"},
                                                           {".webmanifest", "application/manifest+json"},
                                                           {".svg", "image/svg+xml"},
                                                           {".png", "image/png"},
                                                           {".jpg", "image/jpeg"},
                                                           {".jpeg", "image/jpeg"},
                                                           {".gif", "image/gif"},
                                                           {".webp", "image/webp"},
                                                           {".ico", "image/x-icon"},
                                                           {".woff2", "font/woff2"},
                                                           {".woff", "font/woff"},
                                                           {".ttf", "font/ttf"},
                                                           {".txt", "text/plain; charset=utf-8"},
                                                           {".map", "application/json"},
                                                           {".wasm", "application/wasm"}};
  auto it = types.find(p.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

// The application page in a browser tab gets the same limits as the desktop window's page: scripts only
// from this server, no plugins, no frames in or around it. Inline styles stay (the client positions and
// sizes elements through style attributes); message bodies are sanitised before they reach the page.
constexpr const char* kBrowserPagePolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
    "font-src 'self' data: https://fonts.gstatic.com; "
    "img-src 'self' data: blob: https:; "
    "media-src 'self' data: blob: https:; "
    "connect-src 'self' https: wss:; "
    "object-src 'none'; "
    "base-uri 'self'; "
    "form-action 'self'; "
    "frame-ancestors 'none'; "
    "frame-src 'none'";

std::optional<Response> file_response(const std::filesystem::path& path, const std::string& cache) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  Response r;
  r.content_type = mime_type(path);
  r.body = bytes.str();
  r.with_header("Cache-Control", cache);
  r.with_header("X-Content-Type-Options", "nosniff");
  if (path.extension() == ".html") r.with_header("Content-Security-Policy", kBrowserPagePolicy);
  return r;
}

}  // namespace

std::optional<Response> serve_static(const Settings& settings, const Request& req) {
  if (settings.web_root.empty() || (req.method != "GET" && req.method != "HEAD")) return std::nullopt;
  namespace fs = std::filesystem;
  const auto& path = req.path;
  // Only plain relative segments: no "..", no NUL, no backslashes.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos ||
      path.find('\\') != std::string::npos)
    return std::nullopt;
  for (const auto& seg : split_path(path))
    if (seg == ".." || seg == ".") return std::nullopt;
  fs::path root = fs::weakly_canonical(settings.web_root);
  fs::path candidate = root / path.substr(1);
  std::error_code ec;
  if (path != "/" && fs::is_regular_file(candidate, ec)) {
    auto canonical = fs::weakly_canonical(candidate, ec);
    auto rel = canonical.lexically_relative(root);
    if (ec || rel.empty() || *rel.begin() == "..") return std::nullopt;
    // Built assets carry a content hash in their name, so they never change.
    bool immutable = path.rfind("/assets/", 0) == 0;
    return file_response(canonical, immutable ? "public, max-age=31536000, immutable" : "no-cache");
  }
  // Client-side routes ("/c/…", "/login") load the application page; missing files with an
  // extension stay 404 so a broken asset link is visible.
  if (fs::path(path).has_extension() && path != "/") return std::nullopt;
  return file_response(root / "index.html", "no-cache");
}

}  // namespace brindlow::server::transport
