// Telemetry intake, the spectator entrance and the developer's mail outbox page.
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// Counts raw bytes of the whole body, 65536 in all, while the field limits below count characters:
// a stack of 16000 four-byte characters alone takes 64000 bytes.
constexpr std::size_t kTelemetryBodyLimit = 64 * 1024;

// Keeps a text member cut to `limit` characters (the client cuts too; this is the server's bound).
json bounded_text(const json& body, const char* key, std::size_t limit) {
  auto it = body.find(key);
  // A missing or non-string member becomes an empty string, not an error, so callers can compare
  // the result or take it as a string without checking its type.
  if (it == body.end() || !it->is_string()) return "";
  auto text = it->get<std::string>();
  if (!valid_utf8(text)) return "";
  if (utf8_length(text) > limit) {
    // Cuts only between characters: each round takes one lead byte, then its continuation bytes
    // (top bits 10). With limit 2, "aéb" moves i to 1, then 3, and keeps "aé". This relies on the
    // text having passed the UTF-8 check above.
    std::size_t chars = 0, i = 0;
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
  // The address's allowance comes before the size and syntax checks, so oversized and malformed
  // posts pass through it too.
  if (!s.telemetry_per_address.hit(c.req.remote_address)) throw ApiError(429, "rate_limited");
  if (c.req.body.size() > kTelemetryBodyLimit) throw ApiError(413, "too_large");
  // Parsing runs with exceptions off: bad JSON comes back as a discarded value and is answered
  // with 400 below.
  auto body = json::parse(c.req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw ApiError(400, "validation");
  return body;
}

}  // namespace

void add_telemetry_routes(Router& r, Services& s) {
  r.add("POST", "/api/telemetry/crash", Access::Public, [&s](Call& c) {
    auto body = telemetry_body(s, c);
    auto type = bounded_text(body, "errorType", 40);
    // An unknown or absent type is stored as "error" and does not cost the report.
    if (type != "error" && type != "unhandledrejection" && type != "error-boundary") type = "error";
    json report = {{"errorType", type},
                   {"name", bounded_text(body, "name", 200)},
                   {"message", bounded_text(body, "message", 2000)},
                   {"stack", bounded_text(body, "stack", 16000)},
                   {"url", bounded_text(body, "url", 2000)},
                   {"appVersion", bounded_text(body, "appVersion", 64)},
                   {"os", bounded_text(body, "os", 200)},
                   {"shell", body.value("shell", false) == true}};
    // A report needs a name, a message or a stack; one with only a url is refused.
    if (report["name"] == "" && report["message"] == "" && report["stack"] == "")
      throw ApiError(400, "validation");
    s.telemetry.add("crash", report.dump());
    return Response::no_content();
  });

  r.add("POST", "/api/telemetry/feature", Access::Public, [&s](Call& c) {
    auto body = telemetry_body(s, c);
    if (body.value("consent", false) != true) throw ApiError(400, "validation", {{"field", "consent"}});
    auto feature = bounded_text(body, "feature", 100).get<std::string>();
    // The name was already cut to 100 characters, so length never refuses it, but characters do:
    // "editor.open" passes, "Editor open" does not.
    if (feature.empty() ||
        feature.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-") != std::string::npos)
      throw ApiError(400, "validation", {{"field", "feature"}});
    json event = {{"feature", feature},
                  {"appVersion", bounded_text(body, "appVersion", 64)},
                  {"os", bounded_text(body, "os", 200)},
                  {"shell", body.value("shell", false) == true}};
    // Metadata that is not an object, or exceeds 2048 bytes when serialized again, is dropped and
    // the event is still stored.
    if (auto it = body.find("metadata"); it != body.end() && it->is_object() && it->dump().size() <= 2048)
      event["metadata"] = *it;
    s.telemetry.add("feature", event.dump());
    return Response::no_content();
  });
}

void add_spectator_routes(Router& r, Services& s) {
  // The public viewing link: a read-only session on a workspace the operator made watchable.
  auto start = [&s](Call& c, bool browser) {
    auto ws = s.workspaces.find_by_handle(c.param("handle"));
    // An unknown handle and a workspace closed to viewing get the same answer.
    if (!ws || !ws->public_view) {
      if (browser)
        return Response::html(page("Not available", "<p>This workspace is not open for viewing.</p>"), 404);
      throw ApiError(404, "not_found");
    }
    auto created = s.accounts.create_session(std::nullopt, ws->id, s.settings.session_ttl_ms);
    if (!browser) {
      auto mode = session_mode(c.body());
      // In token mode the token travels in the body and no cookie is set; otherwise only the
      // cookie carries it.
      if (mode == "token")
        return Response::json_body({{"sessionToken", created.token}, {"workspaceId", ws->id}});
      auto resp = Response::json_body({{"workspaceId", ws->id}});
      resp.with_header("Set-Cookie", session_cookie(c.req, s.settings, created.token, false));
      return resp;
    }
    auto resp = Response::redirect("/");
    resp.with_header("Set-Cookie", session_cookie(c.req, s.settings, created.token, false));
    return resp;
  };
  // The handlers copy start because they outlive this function; s is held by reference inside it
  // and must outlive the router.
  r.add("GET", "/api/watch/{handle}", Access::Public, [start](Call& c) { return start(c, true); });
  r.add("POST", "/api/watch/{handle}", Access::Public, [start](Call& c) { return start(c, false); });
}

void add_dev_routes(Router& r, Services& s) {
  r.add("GET", "/api/dev/outbox", Access::Public, [&s](Call& c) {
    // Mail holds one-time links: shown only with the development setting and only to this machine.
    if (!s.settings.dev || !c.req.loopback_http) throw ApiError(404, "not_found");
    std::string rows;
    for (const auto& m : s.outbox.latest(50)) {
      // Mail text is escaped before it enters the page, so markup in a message shows as text.
      rows += "<article><h3>" + html_escape(m.subject) + "</h3><p>To " + html_escape(m.recipient) + " · " +
              html_escape(m.kind) + " · " + iso8601(m.created_at) + "</p><pre>" + html_escape(m.body) +
              "</pre></article>";
    }
    if (rows.empty()) rows = "<p>No mail yet.</p>";
    return Response::html(page("Outbox", "<p>Mail the server would have sent, newest first.</p>" + rows));
  });
}

}  // namespace brindlow::server
