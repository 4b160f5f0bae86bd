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
    require_allowance(s.spectator_sessions_per_address, c.req.remote_address);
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
  // A session replaces the visitor's own cookie, so a page elsewhere must not start one behind their back:
  // a GET starts it only when the browser says the visitor navigated here themselves (typed, bookmarked
  // or from this site); any other GET shows a button that posts back from this site.
  r.add("GET", "/api/watch/{handle}", Access::Public, [&s, start](Call& c) {
    auto site = c.req.header("sec-fetch-site");
    bool own_navigation = (site == "none" || site == "same-origin" || site == "same-site") &&
                          c.req.header("sec-fetch-mode") == "navigate";
    if (own_navigation) return start(c, true);
    auto ws = s.workspaces.find_by_handle(c.param("handle"));
    if (!ws || !ws->public_view)
      return Response::html(page("Not available", "<p>This workspace is not open for viewing.</p>"), 404);
    auto action = "/api/watch/" + percent_encode(c.param("handle"));
    return Response::html(page("Watch this workspace",
                               "<p>You are about to watch this workspace read-only. This signs you out "
                               "of any account open in this browser.</p><form method=\"post\" action=\"" +
                                   html_escape(action) + "\"><button type=\"submit\">Watch</button></form>"));
  });
  r.add("POST", "/api/watch/{handle}", Access::Public, [&s, start](Call& c) {
    if (!origin_allowed_for_cookie_write(s, c.req)) throw ApiError(403, "unauthorized");
    bool form = c.req.header("content-type").rfind("application/x-www-form-urlencoded", 0) == 0;
    return start(c, form);
  });
}

}  // namespace brindlow::server
