#include "server/app/services.hpp"

#include <filesystem>
#include <iostream>
#include <regex>

#include "server/util/time.hpp"

namespace brindlow::server {

Services::Services(Settings s, boost::asio::any_io_executor ex)
    : settings(std::move(s)),
      executor(ex),
      db((std::filesystem::create_directories(settings.data_dir), database_location(settings))),
      hub((migrate(db), db), ex) {
  std::filesystem::create_directories(uploads_dir());
}

// ---- identity

std::optional<std::string> ensure_current_workspace(Services& s, const User& user) {
  if (user.current_workspace_id && s.workspaces.member_of_user(*user.current_workspace_id, user.id))
    return user.current_workspace_id;
  auto list = s.workspaces.memberships(user.id);
  std::optional<std::string> pick;
  if (!list.empty()) pick = list.front().workspace.id;
  if (pick != user.current_workspace_id) s.accounts.set_current_workspace(user.id, pick);
  return pick;
}

std::optional<Identity> identity_for_session(Services& s, const Session& session, bool via_cookie) {
  Identity id;
  id.session_id = session.id;
  id.via_cookie = via_cookie;
  if (!session.user_id) {
    // A spectator watches while the workspace stays public.
    if (!session.spectator_workspace_id) return std::nullopt;
    auto ws = s.workspaces.find(*session.spectator_workspace_id);
    if (!ws || !ws->public_view) return std::nullopt;
    id.spectator = true;
    id.workspace_id = ws->id;
    return id;
  }
  auto user = s.accounts.find(*session.user_id);
  if (!user) return std::nullopt;
  id.user_id = user->id;
  if (auto ws = ensure_current_workspace(s, *user)) {
    if (auto m = s.workspaces.member_of_user(*ws, user->id)) {
      id.workspace_id = *ws;
      id.member_id = m->id;
      id.role = m->role;
    }
  }
  return id;
}

std::optional<Identity> authenticate(Services& s, const Request& req) {
  auto auth = req.header("authorization");
  if (!auth.empty()) {
    if (auth.rfind("Bearer ", 0) != 0 || auth.size() <= 7) throw ApiError(401, "unauthenticated");
    auto session = s.accounts.find_session(auth.substr(7));
    if (!session) throw ApiError(401, "unauthenticated");
    auto id = identity_for_session(s, *session, false);
    if (!id) throw ApiError(401, "unauthenticated");
    return id;
  }
  auto cookie = req.cookie(kSessionCookie);
  if (!cookie || cookie->empty()) return std::nullopt;
  auto session = s.accounts.find_session(*cookie);
  if (!session) throw ApiError(401, "unauthenticated");
  auto id = identity_for_session(s, *session, true);
  if (!id) throw ApiError(401, "unauthenticated");
  return id;
}

std::string session_cookie(const Request& req, const Settings& settings, const std::string& token,
                           bool clear) {
  std::string c =
      std::string(kSessionCookie) + "=" + (clear ? "" : token) + "; Path=/; HttpOnly; SameSite=Lax";
  c += clear ? "; Max-Age=0" : "; Max-Age=" + std::to_string(settings.session_ttl_ms / 1000);
  // Browsers refuse Secure cookies over plain HTTP, which only loopback development uses.
  bool secure = settings.public_origin.rfind("https://", 0) == 0 || !req.loopback_http;
  if (secure) c += "; Secure";
  return c;
}

std::string session_mode(const json& body) {
  auto it = body.find("session");
  if (it == body.end() || it->is_null()) return "cookie";
  if (!it->is_string() || (*it != "token" && *it != "cookie"))
    throw ApiError(400, "validation", {{"field", "session"}});
  return it->get<std::string>();
}

Response session_answer(Services& s, const Request& req, const std::string& user_id, const std::string& mode,
                        json extra) {
  auto created = s.accounts.create_session(user_id, std::nullopt, s.settings.session_ttl_ms);
  auto user = s.accounts.find(user_id);
  json body = extra.is_object() ? extra : json::object();
  auto ws = user ? ensure_current_workspace(s, *user) : std::nullopt;
  body["workspaceId"] = ws ? json(*ws) : json(nullptr);
  if (mode == "token") {
    body["sessionToken"] = created.token;
    return Response::json_body(body);
  }
  auto r = Response::json_body(body);
  r.with_header("Set-Cookie", session_cookie(req, s.settings, created.token, false));
  return r;
}

void end_session(Services& s, const std::string& session_id) {
  s.accounts.delete_session(session_id);
  s.tickets.forget_session(session_id);
  s.hub.revoke_session(session_id);
}

// ---- mail

void send_mail(Services& s, const std::string& kind, const std::string& recipient, const std::string& subject,
               const std::string& body) {
  auto id = s.outbox.add(kind, recipient, subject, body);
  // The body holds one-time links: the log names the mail only.
  auto at = recipient.find('@');
  std::cerr << "[server] mail " << id << " kind=" << kind << " to=***"
            << (at == std::string::npos ? "" : recipient.substr(at)) << " (in the outbox)\n";
}

// ---- messages

json message_json(const Message& m) {
  json j = {{"id", m.id},
            {"seq", m.seq},
            {"conversationId", m.conversation_id},
            {"memberId", m.member_id},
            {"parentId", m.parent_id ? json(*m.parent_id) : json(nullptr)},
            {"bodyMd", m.body_md},
            {"attachmentsJson", json::parse(m.attachments_json, nullptr, false)},
            {"mentions", json::parse(m.mentions_json, nullptr, false)},
            {"ts", iso8601(m.ts)},
            {"reactions", json::parse(m.reactions_json, nullptr, false)},
            {"replyCount", m.reply_count},
            {"pinnedAt", nullptr},
            {"pinnedBy", nullptr}};
  if (m.edited_at) j["editedAt"] = iso8601(*m.edited_at);
  if (m.deleted_at) j["deletedAt"] = iso8601(*m.deleted_at);
  for (auto key : {"attachmentsJson", "mentions", "reactions"})
    if (j[key].is_discarded()) j[key] = json::array();
  return j;
}

namespace {

// "@handle" tokens in the text, lower-cased, in order of first appearance.
std::vector<std::string> mentioned_handles(const std::string& body) {
  static const std::regex mention(R"((^|[^A-Za-z0-9_.@-])@([A-Za-z0-9][A-Za-z0-9._-]{1,39}))");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), mention); it != std::sregex_iterator();
       ++it) {
    auto h = (*it)[2].str();
    while (!h.empty() && (h.back() == '.' || h.back() == '-')) h.pop_back();
    for (auto& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
  }
  return out;
}

}  // namespace

Message post_message(Services& s, const Conversation& conversation, NewMessage in) {
  auto handles = mentioned_handles(in.body_md);
  auto participants = s.conversations.member_ids(conversation.id);
  if (std::find(handles.begin(), handles.end(), "everyone") != handles.end()) {
    in.mentions = participants;
  } else {
    in.mentions = s.workspaces.members_by_handles(conversation.workspace_id, handles);
  }
  bool created = false;
  // The message and its "message.new" are stored together: a crash can never keep one without the other.
  auto tx = s.db.transaction();
  auto stored = s.conversations.append_message(in, &created);
  if (!created) return stored;
  EventScope scope{conversation.workspace_id, conversation.id, participants,
                   conversation.kind == "channel" && !conversation.is_private, true};
  s.hub.publish(
      scope,
      json{{"type", "message.new"}, {"conversationId", conversation.id}, {"message", message_json(stored)}});
  tx.commit();
  for (const auto& observer : s.message_observers) observer(stored, conversation);
  return stored;
}

}  // namespace brindlow::server
