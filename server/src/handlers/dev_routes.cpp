// Development pages: the mail outbox.
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

void add_dev_routes(Router& r, Services& s) {
  r.add("GET", "/api/dev/outbox", Access::Public, [&s](Call& c) {
    // Mail holds one-time links: shown only with the development setting and only to this machine.
    if (!s.settings.dev || !c.req.loopback_http) throw ApiError(404, "not_found");
    std::string rows;
    for (const auto& m : s.outbox.latest(50)) {
      rows += "<article><h3>" + html_escape(m.subject) + "</h3><p>To " + html_escape(m.recipient) + " · " +
              html_escape(m.kind) + " · " + iso8601(m.created_at) + "</p><pre>" + html_escape(m.body) +
              "</pre></article>";
    }
    if (rows.empty()) rows = "<p>No mail yet.</p>";
    return Response::html(page("Outbox", "<p>Mail the server would have sent, newest first.</p>" + rows));
  });
}

}  // namespace brindlow::server
