// Development switches of the built-in bot (only with --dev): make its next run fail, so the client's
// failure display can be shown and tested.
#include "server/app/demo.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"

namespace brindlow::server {

void add_agent_run_routes(Router& r, Services& s) {
  if (!s.settings.dev) return;
  r.add("POST", "/api/dev/agent-runs/fail-next", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto error = optional_text_field(c.body(), "error", 200).value_or("");
    fail_next_bot_run(s, id.workspace_id, error.empty() ? "reply rejected: empty_body" : error);
    return Response::no_content();
  });
}

}  // namespace brindlow::server
