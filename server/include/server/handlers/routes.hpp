#pragma once
#include "server/app/services.hpp"
#include "server/http/router.hpp"

namespace brindlow::server {

// Every API route, area by area. To add an area: write add_<area>_routes in its own file under
// src/handlers, declare it here and call it from register_routes.
void add_auth_routes(Router& r, Services& s);
void add_signin_flow_routes(Router& r, Services& s);  // device code, provider sign-in, their pages
void add_me_routes(Router& r, Services& s);
void add_workspace_routes(Router& r, Services& s);
void add_invite_routes(Router& r, Services& s);
void add_member_routes(Router& r, Services& s);   // roles and removal
void add_account_routes(Router& r, Services& s);  // profile, status, photo, password, deletion
void add_conversation_routes(Router& r, Services& s);
void add_channel_routes(Router& r, Services& s);       // create, manage, members, mute, pins
void add_message_routes(Router& r, Services& s);       // edit, delete, reactions, pin, unread, translate
void add_search_routes(Router& r, Services& s);        // message search
void add_notification_routes(Router& r, Services& s);  // the inbox
void add_file_library_routes(Router& r, Services& s);  // files attached to messages
void add_agent_run_routes(Router& r, Services& s);     // development switches of the built-in bot
void add_work_routes(Router& r, Services& s);          // agents, tasks
void add_approval_routes(Router& r, Services& s);      // the needs-you inbox
void add_bot_platform_routes(Router& r, Services& s);  // each user's bot workspaces, bots and wallet
void add_agent_routes(Router& r, Services& s);         // one agent: its page and its owner's settings
void add_bot_link_routes(Router& r, Services& s);      // linking those bots into the current team
void add_admin_routes(Router& r, Services& s);
void add_moderation_routes(Router& r, Services& s);
void add_admin_console_routes(Router& r, Services& s);  // the operator console's figures
// A verified account the server counts among the service's operators (data or --operator).
bool is_service_operator(Services& s,
                         const std::string& user_id);  // blocks, reports and the admins' report queue
void add_file_routes(Router& r, Services& s);
void add_telemetry_routes(Router& r, Services& s);
void add_spectator_routes(Router& r, Services& s);
void add_dev_routes(Router& r, Services& s);
void add_preview_routes(Router& r, Services& s);   // image proxy and link previews
void add_contract_routes(Router& r, Services& s);  // the API's own description

void register_routes(Router& r, Services& s);
void add_task_routes(Router& r, Services& s);  // the board: cards, comments, links, deliverables
void add_goal_routes(Router& r, Services& s);  // goals and projects

// Takes the multipart part "file" of an upload request, within the caller's quotas ("file_too_large",
// "storage_quota_exceeded", "validation").
Upload receive_upload(Services& s, const Identity& id, const Request& req);
// Stores a file the server itself wrote (a bot's deliverable), already marked as carried.
Upload store_generated_file(Services& s, const std::string& workspace_id, const std::string& uploader_user_id,
                            const std::string& name, const std::string& content_type,
                            const std::string& data);
// Forgets uploads and removes their bytes (a deleted card's deliverables).
void discard_uploads(Services& s, const std::vector<std::string>& keys);

// Shared by handlers that must answer HTML pages (verification, device approval, identity provider).
std::string page(const std::string& title, const std::string& body_html);
// Same-origin check for form posts and cookie-authenticated writes.
bool origin_allowed_for_cookie_write(const Services& s, const Request& req);
// The desktop shell's page and the web client's development server: the only cross-origin callers.
bool is_trusted_cross_origin(std::string_view origin);
// Tells a removed person's clients they left the team; their connections to it close after hearing it.
void announce_workspace_revoked(Services& s, const std::string& workspace_id, const std::string& member_id);
// Mails the user a link that proves their address.
void send_verification(Services& s, const User& user);
// Requires the caller to be an admin of their current workspace ("admin_only").
const Identity& require_admin(const Call& c);
// Creates a workspace with its first admin and a #general channel, and makes it current.
Workspace create_workspace_for(Services& s, const std::string& user_id, const std::string& name);
// Adds a user to a workspace with the role, joins its public channels, makes it current.
std::string join_workspace(Services& s, const std::string& user_id, const std::string& workspace_id,
                           const std::string& role);

}  // namespace brindlow::server
