// Development pages: the mail outbox, and a role switch for trying the team as a guest.
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

void add_dev_routes(Router& r, Services& s) {
  r.add("GET", "/api/dev/outbox", Access::Public, [&s](Call& c) {
    // Mail holds one-time links: shown only with the development setting and only to this machine.
    if (!s.settings.dev || !c.req.loopback_http) throw ApiError(404, "not_found");
    std::string rows;
    for (const auto& m : s.outbox.recent(50)) {
      rows += "<article><h3>" + html_escape(m.subject) + "</h3><p>To " + html_escape(m.recipient) + " · " +
              html_escape(m.kind) + " · " + iso8601(m.created_at) + "</p><pre>" + html_escape(m.body) +
              "</pre></article>";
    }
    if (rows.empty()) rows = "<p>No mail yet.</p>";
    return Response::html(page("Outbox", "<p>Mail the server would have sent, newest first.</p>" + rows));
  });

  if (!s.settings.dev) return;
  // A team admin sets a person's role in the team directly (no invitation round trip).
  r.add("POST", "/api/dev/members/{memberId}/role", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    auto role = text_field(c.body(), "role", 10);
    if (role != "admin" && role != "member" && role != "guest") throw ApiError(400, "validation");
    auto member = s.workspaces.member(c.param("memberId"));
    if (!member || member->workspace_id != id.workspace_id || member->kind != "user")
      throw ApiError(404, "not_found");
    s.db.exec("UPDATE members SET role = ? WHERE id = ?", {role, member->id});
    return Response::no_content();
  });
}

}  // namespace brindlow::server
