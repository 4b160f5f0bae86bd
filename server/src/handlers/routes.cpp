/*
 * Puts the server's route groups on one router and holds the helpers their handlers share. A
 * request that needs an admin passes through the role check here, which hands back the caller's
 * identity for the rest of the handler. Writes that rely on a cookie can have their Origin header
 * compared with the server's own. The two team helpers take an account into a new or an existing
 * team and end by making that team its current one.
 */
#include "server/handlers/routes.hpp"

#include "server/app/validate.hpp"
#include "server/billing/billing.hpp"
#include "server/handlers/insight_routes.hpp"

namespace brindlow::server {

// Handlers commonly keep a reference to s, so it must outlive the router.
void register_routes(Router& r, Services& s) {
  add_auth_routes(r, s);
  add_signin_flow_routes(r, s);
  add_me_routes(r, s);
  add_workspace_routes(r, s);
  add_invite_routes(r, s);
  add_member_routes(r, s);
  add_account_routes(r, s);
  add_conversation_routes(r, s);
  add_channel_routes(r, s);
  add_message_routes(r, s);
  add_search_routes(r, s);
  add_notification_routes(r, s);
  add_file_library_routes(r, s);
  add_agent_run_routes(r, s);
  add_work_routes(r, s);
  add_task_routes(r, s);
  add_goal_routes(r, s);
  add_org_routes(r, s);
  add_analytics_routes(r, s);
  add_approval_routes(r, s);
  add_bot_platform_routes(r, s);
  add_bot_link_routes(r, s);
  add_agent_routes(r, s);
  add_admin_routes(r, s);
  add_moderation_routes(r, s);
  add_admin_console_routes(r, s);
  add_billing_routes(r, s);
  add_file_routes(r, s);
  add_telemetry_routes(r, s);
  add_spectator_routes(r, s);
  add_dev_routes(r, s);
  add_preview_routes(r, s);
  add_contract_routes(r, s);
}

// The title is escaped in both places it appears, but body_html goes in as it is: the caller must
// escape any user text in it.
std::string page(const std::string& title, const std::string& body_html) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
         "content=\"width=device-width\">"
         "<title>" +
         html_escape(title) +
         "</title><style>body{font:16px system-ui,sans-serif;max-width:34rem;margin:3rem auto;padding:0 1rem;"
         "color:#111}input,button{font:inherit;padding:.4rem .6rem;margin:.2rem "
         "0}label{display:block;margin-top:.6rem}"
         ".code{font:600 1.6rem monospace;letter-spacing:.1em}pre{white-space:pre-wrap;background:#f4f4f5;"
         "padding:.6rem}</style></head><body><h1>" +
         html_escape(title) + "</h1>" + body_html + "</body></html>";
}

// Whole strings are compared, so another port or a trailing slash does not match.
bool is_trusted_cross_origin(std::string_view origin) {
  return origin == "kestrune://localhost" || origin == "http://localhost:5173" ||
         origin == "http://127.0.0.1:5173";
}

bool origin_allowed_for_cookie_write(const Services& s, const Request& req) {
  auto origin = req.header("origin");
  if (origin.empty()) return true;  // not a browser cross-origin request
  if (origin == s.settings.public_origin || is_trusted_cross_origin(origin)) return true;
  // The Host header has no scheme, so the origin is tried with both http and https. The port has
  // to agree too, and a request without a Host fails here.
  auto host = req.header("host");
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

const Identity& require_admin(const Call& c) {
  const auto& id = c.member();
  if (id.role != "admin") throw ApiError(403, "admin_only");
  return id;
}

// The steps build on each other: the member needs the team's id, and the channel needs the member.
// No transaction is opened here, so a caller that wants all or nothing must hold one.
Workspace create_workspace_for(Services& s, const std::string& user_id, const std::string& name) {
  auto ws = s.workspaces.create(name, slugify(name), user_id);
  auto member = s.workspaces.add_user(ws.id, user_id, "admin");
  s.conversations.create_channel(ws.id, "general", "Everyone in the team", false, {member});
  s.accounts.set_current_workspace(user_id, ws.id);
  return ws;
}

// The role is passed on as given, so the caller decides which are allowed. Returns the id of the
// new member.
std::string join_workspace(Services& s, const std::string& user_id, const std::string& workspace_id,
                           const std::string& role) {
  auto member = s.workspaces.add_user(workspace_id, user_id, role);
  s.conversations.join_public_channels(workspace_id, member);
  s.accounts.set_current_workspace(user_id, workspace_id);
  return member;
}

}  // namespace brindlow::server
