// How the internal origin answers: the page under its policy, client routes, misses and content types.
#include "shell/internal_origin.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

// Stands in for the asset store with three files. The std::less<> comparator lets find take the
// string_view without building a string, and nullopt marks a path the store does not have.
std::optional<std::string> fake_store(std::string_view path) {
  static const std::map<std::string, std::string, std::less<>> files{
      {"/index.html", "<!doctype html>"}, {"/assets/app.js", "js"}, {"/site.webmanifest", "{}"}};
  const auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

std::string header(const shell::InternalResponse& response, std::string_view name) {
  for (const auto& h : response.headers)
    if (h.name == name) return h.value;
  return "<none>";
}

// Neither "/welcome" nor "/assets/missing.js" is in fake_store, yet the first must get the page
// with 200 and the second a 404, so a script request is never answered with HTML.
TEST(InternalOrigin, ServesPagesRoutesAndMisses) {
  struct Case {
    std::string_view request;
    int status;
    std::string_view body;
    std::string_view type;
  };
  const Case cases[] = {
      {"/", 200, "<!doctype html>", "text/html; charset=utf-8"},
      {"/index.html", 200, "<!doctype html>", "text/html; charset=utf-8"},
      {"/c/ws1/conv1", 200, "<!doctype html>", "text/html; charset=utf-8"},  // a client-side route
      {"/welcome", 200, "<!doctype html>", "text/html; charset=utf-8"},
      {"/assets/app.js", 200, "js", "text/javascript; charset=utf-8"},
      {"/site.webmanifest", 200, "{}", "application/manifest+json"},
      {"/assets/missing.js", 404, "not found",
       "text/plain; charset=utf-8"},  // a missing asset is not the page
      {"/Index.html", 404, "not found", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const auto response = shell::serve_internal(c.request, &fake_store);
    EXPECT_EQ(response.status, c.status) << c.request;
    EXPECT_EQ(response.body, c.body) << c.request;
    EXPECT_EQ(header(response, "Content-Type"), c.type) << c.request;
    EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff") << c.request;
    // Only HTML answers carry the policy; for the other types, the 404 text included, the expected
    // value is the marker for an absent header.
    const bool html = c.type.starts_with("text/html");
    EXPECT_EQ(header(response, "Content-Security-Policy"),
              html ? std::string(shell::content_security_policy()) : "<none>")
        << c.request;
  }
}

TEST(InternalOrigin, PolicyListsItsDirectivesInOrder) {
  const std::string policy(shell::content_security_policy());
  std::size_t at = 0;
  for (const char* directive :
       {"default-src 'self';", "script-src 'self';", "style-src 'self' 'unsafe-inline'",
        "font-src 'self' data:", "img-src", "media-src", "connect-src 'self' ipc:", "object-src 'none'",
        "base-uri 'self'", "form-action 'none'", "frame-ancestors 'none'", "frame-src 'none'"}) {
    // Each search starts where the previous directive was found, so one that is present but too
    // early counts as missing: with img-src ahead of font-src, the search for img-src would fail.
    // The media-src and img-src entries check position only, not their values.
    const auto found = policy.find(directive, at);
    ASSERT_NE(found, std::string::npos) << directive;
    at = found;
  }
}

// The apple-app-site-association path has no extension, so its JSON type cannot be derived from
// one. The .bin case expects the generic binary type.
TEST(InternalOrigin, ContentTypesByKind) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/assets/index.css", "text/css; charset=utf-8"},
      {"/assets/inter-latin.woff2", "font/woff2"},
      {"/favicon.ico", "image/x-icon"},
      {"/favicon.svg", "image/svg+xml"},
      {"/og-cover.png", "image/png"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/.well-known/apple-app-site-association", "application/json"},
      {"/.well-known/assetlinks.json", "application/json"},
      {"/download.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(shell::content_type_for(path), type) << path;
}

}  // namespace
