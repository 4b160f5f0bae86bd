// The spectator entrance: a read-only session on a workspace the operator made watchable.
#include "server/handlers/routes.hpp"

namespace brindlow::server {

void add_spectator_routes(Router& r, Services& s) {
  // The public viewing link: a read-only session on a workspace the operator made watchable.
  auto start = [&s](Call& c, bool browser) {
    auto ws = s.workspaces.find_by_handle(c.param("handle"));
    if (!ws || !ws->public_view) {
      if (browser)
        return Response::html(page("Not available", "<p>This workspace is not open for viewing.</p>"), 404);
      throw ApiError(404, "not_found");
    }
    auto created = s.accounts.create_session(std::nullopt, ws->id, s.settings.session_ttl_ms);
    if (!browser) {
      auto mode = session_mode(c.body());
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
  r.add("GET", "/api/watch/{handle}", Access::Public, [start](Call& c) { return start(c, true); });
  r.add("POST", "/api/watch/{handle}", Access::Public, [start](Call& c) { return start(c, false); });
}

}  // namespace brindlow::server
