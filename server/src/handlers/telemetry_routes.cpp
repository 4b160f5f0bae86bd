// Telemetry intake: crash reports and feature-use events from clients, bounded and rate-limited.
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"

namespace brindlow::server {
namespace {

// Counts raw bytes of the request body: 65536 pass, 65537 get a 413.
constexpr std::size_t kTelemetryBodyLimit = 64 * 1024;

// Keeps a text member cut to `limit` characters (the client cuts too; this is the server's bound).
json bounded_text(const json& body, const char* key, std::size_t limit) {
  auto it = body.find(key);
  // A missing member and one of another type both read as "", so callers need no type checks of
  // their own.
  if (it == body.end() || !it->is_string()) return "";
  auto text = it->get<std::string>();
  if (!valid_utf8(text)) return "";
  if (utf8_length(text) > limit) {
    std::size_t chars = 0, i = 0;
    // Each pass takes one lead byte plus its continuation bytes (top bits 10), so the cut cannot
    // split a character. With limit 2, the four bytes of "aéb" move i to 1, then 3, leaving "aé".
    while (i < text.size() && chars < limit) {
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) >> 6) == 2) ++i;
      ++chars;
    }
    text.resize(i);
  }
  return text;
}

json telemetry_body(Services& s, const Call& c) {
  // The limiter comes first, so requests with oversized or malformed bodies pass through it too.
  if (!s.telemetry_per_address.hit(c.req.remote_address)) throw ApiError(429, "rate_limited");
  if (c.req.body.size() > kTelemetryBodyLimit) throw ApiError(413, "too_large");
  // With exceptions off, bad JSON comes back as a discarded value. Arrays and scalars are refused
  // as well, because callers use find and value on an object.
  auto body = json::parse(c.req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw ApiError(400, "validation");
  return body;
}

}  // namespace

void add_telemetry_routes(Router& r, Services& s) {
  r.add("POST", "/api/telemetry/crash", Access::Public, [&s](Call& c) {
    auto body = telemetry_body(s, c);
    auto type = bounded_text(body, "errorType", 40);
    // An unknown, missing or non-string type is folded into "error", so the report is kept.
    if (type != "error" && type != "unhandledrejection" && type != "error-boundary") type = "error";
    json report = {{"errorType", type},
                   {"name", bounded_text(body, "name", 200)},
                   {"message", bounded_text(body, "message", 2000)},
                   {"stack", bounded_text(body, "stack", 16000)},
                   {"url", bounded_text(body, "url", 2000)},
                   {"appVersion", bounded_text(body, "appVersion", 64)},
                   {"os", bounded_text(body, "os", 200)},
                   {"shell", body.value("shell", false) == true}};
    // One of the three must have text; a url or os alone is not a report.
    if (report["name"] == "" && report["message"] == "" && report["stack"] == "")
      throw ApiError(400, "validation");
    s.telemetry.add("crash", report.dump());
    return Response::no_content();
  });

  r.add("POST", "/api/telemetry/feature", Access::Public, [&s](Call& c) {
    auto body = telemetry_body(s, c);
    if (body.value("consent", false) != true) throw ApiError(400, "validation", {{"field", "consent"}});
    auto feature = bounded_text(body, "feature", 100).get<std::string>();
    // "editor.open_file" passes, "Editor" and "open file" do not.
    if (feature.empty() ||
        feature.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-") != std::string::npos)
      throw ApiError(400, "validation", {{"field", "feature"}});
    json event = {{"feature", feature},
                  {"appVersion", bounded_text(body, "appVersion", 64)},
                  {"os", bounded_text(body, "os", 200)},
                  {"shell", body.value("shell", false) == true}};
    // Metadata is optional: when it is not an object, or takes more than 2048 bytes as JSON, it is
    // dropped and the event is still stored.
    if (auto it = body.find("metadata"); it != body.end() && it->is_object() && it->dump().size() <= 2048)
      event["metadata"] = *it;
    s.telemetry.add("feature", event.dump());
    return Response::no_content();
  });
}

}  // namespace brindlow::server
