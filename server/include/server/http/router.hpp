#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/http/message.hpp"

namespace brindlow::server {

// Who is calling, resolved from the bearer token or the session cookie.
struct Identity {
  std::string session_id;
  std::string user_id;  // empty for a spectator
  bool spectator = false;
  std::string workspace_id;  // current workspace, or the watched one for a spectator; may be empty
  std::string member_id;     // the user's member id in that workspace; empty when none
  std::string role;          // "admin", "member", "guest" or empty
  bool via_cookie = false;
};

enum class Access {
  Public,  // anyone; the identity is resolved when present and valid
  Viewer,  // any session, spectators included (reads and session upkeep)
  User,    // a signed-in account; spectators get 403
};

// Where a handler runs. Work that can take long goes to a bounded pool of its own, so that one slow
// request cannot hold up the threads that serve every connection: CPU-heavy work (password hashing) to
// the worker pool, full-text searches to the search pool, fetches from other sites to the fetch pool.
enum class Work { Inline, Worker, Search, Fetch };

struct Call {
  const Request& req;
  std::map<std::string, std::string> params;
  std::optional<Identity> who;

  const std::string& param(const std::string& name) const { return params.at(name); }
  // The signed-in identity; only absent on Access::Public routes.
  const Identity& identity() const;
  // The identity with a current workspace and a member there ("no_workspace_selected" otherwise).
  const Identity& member() const;
  // The JSON object body; an empty body reads as {}. Anything else is a 400 "validation".
  json body() const;
};

using Handler = std::function<Response(Call&)>;
// Resolves the caller. Returns nothing when no credential is present; throws ApiError(401) for a
// credential the server no longer accepts.
using Authenticator = std::function<std::optional<Identity>(const Request&)>;

class Router {
 public:
  // `path_template` segments in braces capture one percent-decoded segment: "/api/workspaces/{id}/switch".
  void add(std::string method, std::string path_template, Access access, Handler handler,
           Work work = Work::Inline);

  struct Outcome {
    Response response;
    std::string path_template;  // for the request log; "-" when nothing matched
  };
  Outcome dispatch(const Request& req, const Authenticator& authenticate) const;
  // How the route that would answer `req` wants to run (Inline when none matches).
  Work work_for(const Request& req) const;
  // True when some route (any method) has this exact path shape: lets the caller tell API misses apart.
  bool knows_path(const std::string& path) const;

  struct Listed {
    std::string method;
    std::string path_template;
    Access access;
  };
  // Every registered route in registration order: what the published API document must describe.
  std::vector<Listed> listing() const;

 private:
  struct Route {
    std::string method;
    std::string path_template;
    std::vector<std::string> segments;
    Access access;
    Handler handler;
    Work work;
  };
  const Route* find(const Request& req, bool& other_method, std::map<std::string, std::string>& params) const;
  static bool match(const Route& route, const std::vector<std::string>& segments,
                    std::map<std::string, std::string>& params);
  std::vector<Route> routes_;
};

std::vector<std::string> split_path(const std::string& path);

}  // namespace brindlow::server
