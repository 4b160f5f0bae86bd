/*
 * Matches a request's path against a list of route templates and runs the handler of the first
 * route that fits. Templates are split into segments when added, and request paths are split the
 * same way, so matching goes segment by segment. Dispatch finds the route first, then
 * authenticates, checks access and calls the handler with a Call holding the request, path
 * parameters and caller. ApiError thrown along that way becomes its own error response, and other
 * standard exceptions become a 500.
 */
#include "server/http/router.hpp"

#include <iostream>

#include "server/http/log_text.hpp"

namespace brindlow::server {

const Identity& Call::identity() const {
  if (!who) throw ApiError(401, "unauthenticated");
  return *who;
}

// Checks run in order: 401 without a caller, 400 without a workspace, 403 without membership. A
// spectator passes with an empty member_id, so handlers must not assume that it is set.
const Identity& Call::member() const {
  const auto& id = identity();
  if (id.workspace_id.empty()) throw ApiError(400, "no_workspace_selected");
  if (id.member_id.empty() && !id.spectator) throw ApiError(403, "not_a_member");
  return id;
}

json Call::body() const {
  if (req.body.empty()) return json::object();
  // With exceptions turned off, bad JSON comes back as a discarded value, so it gets the same 400
  // as valid JSON of another kind, such as [].
  json parsed = json::parse(req.body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    throw ApiError(400, "validation", {{"detail", "body is not a JSON object"}});
  return parsed;
}

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> out;
  // Starts past the leading slash. "/a/b" gives a and b, "/a/" gives a and an empty segment, so a
  // trailing slash makes a different path.
  std::size_t start = 1;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void Router::add(std::string method, std::string path_template, Access access, Handler handler, Work work) {
  // Must come before the push_back below, which moves path_template away.
  auto segments = split_path(path_template);
  routes_.push_back(Route{std::move(method), std::move(path_template), std::move(segments), access,
                          std::move(handler), work});
}

std::vector<Router::Listed> Router::listing() const {
  std::vector<Listed> out;
  out.reserve(routes_.size());
  for (const auto& r : routes_) out.push_back(Listed{r.method, r.path_template, r.access});
  return out;
}

bool Router::match(const Route& route, const std::vector<std::string>& segments,
                   std::map<std::string, std::string>& params) {
  if (route.segments.size() != segments.size()) return false;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto& pattern = route.segments[i];
    if (pattern.size() > 2 && pattern.front() == '{' && pattern.back() == '}') {
      if (segments[i].empty()) return false;
      // For "{id}" the key is the inner two characters, "id". A later segment may still fail and
      // leave params partly filled, hence the fresh map per route in find.
      params[pattern.substr(1, pattern.size() - 2)] = percent_decode(segments[i], false);
    } else if (pattern != segments[i]) {
      return false;
    }
  }
  return true;
}

bool Router::knows_path(const std::string& path) const {
  auto segments = split_path(path);
  std::map<std::string, std::string> params;
  for (const auto& r : routes_)
    if (match(r, segments, params)) return true;
  return false;
}

const Router::Route* Router::find(const Request& req, bool& other_method,
                                  std::map<std::string, std::string>& params) const {
  // Matching works on the raw (still encoded) path so that an encoded "/" stays inside its segment.
  auto raw_path = req.raw_target.substr(0, req.raw_target.find('?'));
  auto segments = split_path(raw_path);
  other_method = false;
  for (const auto& r : routes_) {
    std::map<std::string, std::string> p;
    if (!match(r, segments, p)) continue;
    // HEAD may use a GET route. A wrong method only sets the flag and the search goes on, since a
    // later route may have the same path with the right method.
    if (r.method != req.method && !(req.method == "HEAD" && r.method == "GET")) {
      other_method = true;
      continue;
    }
    params = std::move(p);
    return &r;
  }
  return nullptr;
}

Work Router::work_for(const Request& req) const {
  bool other_method = false;
  std::map<std::string, std::string> params;
  const auto* route = find(req, other_method, params);
  return route ? route->work : Work::Inline;
}

Router::Outcome Router::dispatch(const Request& req, const Authenticator& authenticate) const {
  bool other_method = false;
  std::map<std::string, std::string> params;
  const Route* found = find(req, other_method, params);
  if (!found) {
    // Both answers come before authentication.
    if (other_method) return {Response::error(405, "method_not_allowed"), "-"};
    return {Response::error(404, "not_found"), "-"};
  }
  Call call{req, std::move(params), std::nullopt};
  try {
    try {
      call.who = authenticate(req);
    } catch (const ApiError&) {
      // A stale credential on a public route (sign-in, invite preview) just means signed out.
      if (found->access != Access::Public) throw;
    }
    // After this line a non-public route has a caller; a public handler may still find who empty.
    if (found->access != Access::Public && !call.who) throw ApiError(401, "unauthenticated");
    if (found->access == Access::User && call.who && call.who->spectator) throw ApiError(403, "unauthorized");
    return {found->handler(call), found->path_template};
  } catch (const ApiError& e) {
    return {Response::error(e.status(), e.code(), e.extra()), found->path_template};
  } catch (const std::exception& e) {
    std::cerr << "[server] handler " << found->method << ' ' << found->path_template
              << " failed: " << log_safe(e.what()) << '\n';
    return {Response::error(500, "server_error"), found->path_template};
  }
}

}  // namespace brindlow::server
