// A person's own account: profile and status, profile photo, password, and deleting the account.
#include <filesystem>
#include <fstream>
#include <map>

#include "server/app/validate.hpp"
#include "server/app/views.hpp"
#include "server/billing/billing.hpp"
#include "server/handlers/routes.hpp"
#include "server/http/multipart.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::size_t kMaxAvatarBytes = 2 * 1024 * 1024;
constexpr std::int64_t kMaxStatusAheadMs = 365LL * 24 * 60 * 60 * 1000;
constexpr std::size_t kMaxStatusEmoji = 32;
constexpr std::size_t kMaxStatusText = 100;

std::string avatars_dir(const Services& s) {
  return s.settings.data_dir + "/avatars";
}

void remove_avatar_files(const Services& s, const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    std::error_code ec;
    std::filesystem::remove(avatars_dir(s) + "/" + key, ec);
  }
}

bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

bool is_line_break(char32_t cp) {
  return cp == 0x2028 || cp == 0x2029 || cp == 0x85;
}

bool is_blank(char32_t cp) {
  return cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// A status part after trimming: none when empty; "invalid_status" when it breaks the limits.
std::optional<std::string> status_part(const json& body, const char* key, std::size_t max, bool emoji) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw ApiError(400, "invalid_status");
  auto value = trim(it->get<std::string>());
  auto points = utf8_code_points(value);
  if (!points || points->size() > max) throw ApiError(400, "invalid_status");
  for (char32_t cp : *points)
    if (is_control(cp) || is_line_break(cp) || (emoji && is_blank(cp))) throw ApiError(400, "invalid_status");
  if (value.empty()) return std::nullopt;
  return value;
}

// The status a PATCH asks for; both parts empty clears it (and its expiry).
UserStatus read_status(const json& body) {
  UserStatus st;
  st.emoji = status_part(body, "statusEmoji", kMaxStatusEmoji, true);
  st.text = status_part(body, "statusText", kMaxStatusText, false);
  auto it = body.find("statusExpiresAt");
  if (it != body.end() && !it->is_null()) {
    auto at = it->is_string() ? parse_iso8601(it->get<std::string>()) : std::nullopt;
    auto now = now_ms();
    if (!at || *at <= now || *at > now + kMaxStatusAheadMs) throw ApiError(400, "invalid_status_expiry");
    st.expires_at = at;
  }
  if (!st.emoji && !st.text) st.expires_at.reset();
  return st;
}

// The image type its first bytes prove, or empty: the bytes decide, never the name or the declared type.
std::string sniff_image(std::string_view d) {
  if (d.size() >= 8 && d.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "image/png";
  if (d.size() >= 3 && d.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  if (d.size() >= 6 && (d.substr(0, 6) == "GIF87a" || d.substr(0, 6) == "GIF89a")) return "image/gif";
  if (d.size() >= 12 && d.substr(0, 4) == "RIFF" && d.substr(8, 4) == "WEBP") return "image/webp";
  return {};
}

// Whether `viewer` may see the photo of `owner`: themselves, anyone sharing a team with them, or a
// spectator of a public team they are in.
bool may_see_person(Services& s, const std::string& owner, const std::string& viewer_user,
                    const std::string& watched_workspace) {
  if (!viewer_user.empty()) {
    if (viewer_user == owner) return true;
    return s.db.count(
               "SELECT COUNT(*) FROM members a JOIN members b ON b.workspace_id = a.workspace_id "
               "WHERE a.user_id = ? AND b.user_id = ?",
               {owner, viewer_user}) > 0;
  }
  return !watched_workspace.empty() && s.workspaces.member_of_user(watched_workspace, owner).has_value();
}

// Tells every team the person is in that their name, handle, status or photo changed.
void announce_profile(Services& s, const std::string& user_id) {
  for (const auto& m : s.workspaces.memberships(user_id))
    s.hub.publish(EventScope{m.workspace.id, "", {}, false, true},
                  {{"type", "member.updated"}, {"memberId", m.member_id}, {"userId", user_id}});
}

Response user_answer(Services& s, const std::string& user_id) {
  auto user = s.accounts.find(user_id);
  if (!user) throw ApiError(401, "unauthenticated");
  return Response::json_body({{"user", user_json(*user)}});
}

// Checks the password of the signed-in user; a wrong one counts toward the sign-in limits, since this is
// as good a way to guess it as signing in.
User confirm_password(Services& s, const Call& c, const char* key, const char* wrong_code) {
  auto user = s.accounts.find(c.identity().user_id);
  if (!user) throw ApiError(401, "unauthenticated");
  check_sign_in_rate(s, c.req, user->email);
  auto body = c.body();
  auto it = body.find(key);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
    throw ApiError(400, "validation", {{"field", key}});
  if (!user->password_hash || !verify_password(*user->password_hash, it->get<std::string>()))
    throw ApiError(403, wrong_code);
  return *user;
}

struct TeamRef {
  std::string id;
  std::string name;
};

json team_list(const std::vector<TeamRef>& teams) {
  json out = json::array();
  for (const auto& t : teams) out.push_back({{"id", t.id}, {"name", t.name}});
  return out;
}

// Empties every message the member wrote (text, files, search entry) and takes their reactions off. Each
// change sends the event an author's own delete or un-react sends, inside the caller's transaction, so that
// open timelines drop the text at once instead of showing it until their next load.
void erase_member_content(Services& s, const std::string& member_id) {
  std::map<std::string, EventScope> scopes;
  auto scope_of = [&](const std::string& conversation_id) -> const EventScope* {
    auto it = scopes.find(conversation_id);
    if (it == scopes.end()) {
      auto conv = s.conversations.find(conversation_id);
      if (!conv) return nullptr;
      it = scopes.emplace(conversation_id, conversation_scope(s, *conv)).first;
    }
    return &it->second;
  };

  std::vector<std::string> ids;
  s.db.query("SELECT id FROM messages WHERE member_id = ? AND deleted_at IS NULL", {member_id},
             [&](const Row& r) { ids.push_back(r.text(0)); });
  auto at = now_ms();
  for (const auto& id : ids) {
    auto m = s.conversations.find_message(id);
    if (!m) continue;
    s.conversations.delete_message(*m, at);
    s.search.remove(id);
    const auto* scope = scope_of(m->conversation_id);
    if (!scope) continue;
    json event = {{"type", "message.deleted"}, {"conversationId", m->conversation_id}, {"messageId", id}};
    if (m->parent_id) event["parentId"] = *m->parent_id;
    s.hub.publish(*scope, event);
  }
  s.db.exec("UPDATE messages SET body_md = '', attachments_json = '[]' WHERE member_id = ?", {member_id});

  struct Reacted {
    std::string id;
    std::string conversation_id;
    std::string reactions;
    bool live;
  };
  std::vector<Reacted> reacted;
  s.db.query(
      "SELECT id, conversation_id, reactions_json, CASE WHEN deleted_at IS NULL THEN 1 ELSE 0 END FROM "
      "messages WHERE reactions_json LIKE ?",
      {"%\"memberId\":\"" + member_id + "\"%"}, [&](const Row& r) {
        reacted.push_back({r.text(0), r.text(1), r.text(2), r.integer(3) != 0});
      });
  for (const auto& m : reacted) {
    auto list = json::parse(m.reactions, nullptr, false);
    if (!list.is_array()) continue;
    json kept = json::array();
    std::vector<std::string> taken_off;
    for (const auto& e : list) {
      if (e.is_object() && e.value("memberId", "") == member_id)
        taken_off.push_back(e.value("emoji", ""));
      else
        kept.push_back(e);
    }
    s.db.exec("UPDATE messages SET reactions_json = ? WHERE id = ?", {kept.dump(), m.id});
    const auto* scope = m.live ? scope_of(m.conversation_id) : nullptr;
    if (!scope) continue;
    for (const auto& emoji : taken_off)
      s.hub.publish(*scope, {{"type", "reaction.toggled"},
                             {"conversationId", m.conversation_id},
                             {"messageId", m.id},
                             {"memberId", member_id},
                             {"emoji", emoji},
                             {"added", false}});
  }
}

}  // namespace

void add_account_routes(Router& r, Services& s) {
  // Any of {name, handle, email} and the status {statusEmoji, statusText, statusExpiresAt}; absent members
  // stay as they are. A new address is unverified until the link mailed to it is followed, and the old
  // address is told, so that a borrowed session cannot quietly take the account over.
  r.add("PATCH", "/api/users/me", Access::User, [&s](Call& c) {
    const auto& body = c.body();
    if (!body.is_object()) throw ApiError(400, "validation");
    auto user = s.accounts.find(c.identity().user_id);
    if (!user) throw ApiError(401, "unauthenticated");
    require_allowance(s.write_limits.profile, user->id);
    ProfileChange change;
    if (body.contains("name")) change.name = text_field(body, "name", 100);
    if (body.contains("handle")) {
      auto handle = handle_field(body, "handle");
      if (handle != user->handle) change.handle = handle;
    }
    if (body.contains("email")) {
      auto email = email_field(body, "email");
      if (email != user->email) change.email = email;
    }
    bool status_given =
        body.contains("statusEmoji") || body.contains("statusText") || body.contains("statusExpiresAt");
    auto status = status_given ? std::optional<UserStatus>(read_status(body)) : std::nullopt;
    {
      auto tx = s.db.transaction();
      if (change.handle && s.accounts.handle_taken(*change.handle)) throw ApiError(409, "handle_in_use");
      if (change.email && s.accounts.find_by_email(*change.email)) throw ApiError(409, "email_in_use");
      try {
        s.accounts.update_profile(user->id, change);
      } catch (const DbError& e) {
        // A handle or address taken by someone else in the same instant.
        if (!e.is_constraint()) throw;
        throw ApiError(409, change.handle ? "handle_in_use" : "email_in_use");
      }
      if (status) s.accounts.set_status(user->id, *status);
      announce_profile(s, user->id);
      tx.commit();
    }
    if (change.email) {
      send_mail(s, "email-changed", user->email, "Your Brindlow email was changed",
                "The email of your Brindlow account was changed to another address. If this was not you, "
                "reset your password and sign in again.");
      if (auto updated = s.accounts.find(user->id)) send_verification(s, *updated);
    }
    return user_answer(s, user->id);
  });

  r.add("POST", "/api/users/me/avatar", Access::User, [&s](Call& c) {
    const auto& user_id = c.identity().user_id;
    require_allowance(s.write_limits.profile, user_id);
    auto content_type = c.req.header("content-type");
    if (content_type.rfind("multipart/form-data", 0) != 0) throw ApiError(400, "no_file");
    auto boundary = header_param(content_type, "boundary");
    if (boundary.empty() || boundary.size() > 200) throw ApiError(400, "no_file");
    auto part = find_part(c.req.body, boundary, "file");
    if (!part) throw ApiError(400, "no_file");
    if (part->data.size() > kMaxAvatarBytes) throw ApiError(413, "file_too_large");
    auto type = sniff_image(part->data);
    if (part->data.empty() || type.empty()) throw ApiError(400, "invalid_avatar");
    Avatar avatar{random_id("av_", 24), user_id, type, static_cast<std::int64_t>(part->data.size())};
    std::filesystem::create_directories(avatars_dir(s));
    auto path = avatars_dir(s) + "/" + avatar.key;
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(part->data.data(), static_cast<std::streamsize>(part->data.size()));
      if (!out) {
        remove_avatar_files(s, {avatar.key});
        throw std::runtime_error("cannot write profile photo");
      }
    }
    std::vector<std::string> replaced;
    try {
      auto tx = s.db.transaction();
      s.accounts.insert_avatar(avatar);
      replaced = s.accounts.forget_avatars(user_id, avatar.key);
      // A fresh key each time: a cached copy of the old photo is never shown as the new one.
      s.accounts.set_avatar_url(user_id, "/api/avatars/" + avatar.key);
      announce_profile(s, user_id);
      tx.commit();
    } catch (...) {
      remove_avatar_files(s, {avatar.key});
      throw;
    }
    remove_avatar_files(s, replaced);
    return user_answer(s, user_id);
  });

  r.add("DELETE", "/api/users/me/avatar", Access::User, [&s](Call& c) {
    const auto& user_id = c.identity().user_id;
    auto tx = s.db.transaction();
    auto removed = s.accounts.forget_avatars(user_id);
    s.accounts.set_avatar_url(user_id, std::nullopt);
    announce_profile(s, user_id);
    tx.commit();
    remove_avatar_files(s, removed);
    return user_answer(s, user_id);
  });

  // Images cannot send a bearer header: the cookie session or a file token ("ft") admits them.
  r.add("GET", "/api/avatars/{key}", Access::Public, [&s](Call& c) {
    auto avatar = s.accounts.find_avatar(c.param("key"));
    if (!avatar) throw ApiError(404, "not_found");
    bool allowed = false;
    if (c.who) {
      allowed =
          may_see_person(s, avatar->user_id, c.who->user_id, c.who->spectator ? c.who->workspace_id : "");
    } else if (auto ft = c.req.query_param("ft")) {
      if (auto grant = s.tickets.check("file", *ft))
        allowed = may_see_person(s, avatar->user_id, grant->user_id,
                                 grant->user_id.empty() ? grant->workspace_id : "");
    } else {
      throw ApiError(401, "unauthenticated");
    }
    if (!allowed) throw ApiError(404, "not_found");
    auto path = avatars_dir(s) + "/" + avatar->key;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw ApiError(404, "not_found");
    Response resp;
    resp.content_type = avatar->content_type;
    resp.file_path = std::move(path);
    resp.with_header("X-Content-Type-Options", "nosniff");
    resp.with_header("Content-Security-Policy", "sandbox; default-src 'none'");
    resp.with_header("Cache-Control", "private, max-age=86400");
    return resp;
  });

  // {currentPassword, newPassword}. Every other session of the account ends: whoever knew the old
  // password is signed out.
  r.add(
      "POST", "/api/auth/change-password", Access::User,
      [&s](Call& c) {
        auto password = password_field(c.body(), "newPassword");
        auto user = confirm_password(s, c, "currentPassword", "wrong_password");
        s.accounts.set_password_hash(user.id, hash_password(password));
        for (const auto& id : s.accounts.delete_sessions_of(user.id, c.identity().session_id))
          end_session(s, id);
        return Response::no_content();
      },
      Work::Worker);

  // {password}. A team whose only person this is goes with the account; elsewhere the person leaves and
  // their message content is erased. The last admin of a team others are in must hand the role on first
  // ("admin_required" lists those teams), and so must the owner of agents in a team they leave.
  r.add(
      "POST", "/api/account/delete", Access::User,
      [&s](Call& c) {
        auto user = confirm_password(s, c, "password", "invalid_password");
        std::vector<std::string> removed_teams;
        std::vector<std::pair<std::string, std::string>> left;  // workspace, member
        std::vector<std::string> upload_keys;
        std::vector<std::string> avatar_keys;
        {
          auto tx = s.db.transaction();
          std::vector<TeamRef> need_admin;
          std::vector<TeamRef> with_agents;
          std::vector<TeamRef> still_billed;
          auto memberships = s.workspaces.memberships(user.id);
          for (const auto& m : memberships) {
            s.workspaces.lock(m.workspace.id);
            if (s.workspaces.human_count(m.workspace.id) <= 1) {
              removed_teams.push_back(m.workspace.id);
              if (subscription_in_force(s.db, m.workspace.id))
                still_billed.push_back({m.workspace.id, m.workspace.name});
              continue;
            }
            left.emplace_back(m.workspace.id, m.member_id);
            if (m.role == "admin" && s.workspaces.human_admin_count(m.workspace.id) <= 1)
              need_admin.push_back({m.workspace.id, m.workspace.name});
            if (s.db.count("SELECT COUNT(*) FROM agents WHERE workspace_id = ? AND owner_user_id = ? AND "
                           "unlinked_at IS NULL",
                           {m.workspace.id, user.id}) > 0)
              with_agents.push_back({m.workspace.id, m.workspace.name});
          }
          if (!need_admin.empty())
            throw ApiError(409, "admin_required", {{"workspaces", team_list(need_admin)}});
          if (!with_agents.empty())
            throw ApiError(409, "agents_present", {{"workspaces", team_list(with_agents)}});
          if (!still_billed.empty())
            throw ApiError(409, "billing_active", {{"workspaces", team_list(still_billed)}});
          for (const auto& [ws, member] : left) {
            erase_member_content(s, member);
            announce_workspace_revoked(s, ws, member);
          }
          for (const auto& ws : removed_teams) {
            s.db.query("SELECT id FROM conversations WHERE workspace_id = ?", {ws},
                       [&](const Row& row) { s.search.remove_conversation(row.text(0)); });
            s.workspaces.remove(ws);
          }
          s.db.query("SELECT key FROM uploads WHERE uploader_user_id = ?", {user.id},
                     [&](const Row& row) { upload_keys.push_back(row.text(0)); });
          s.db.exec("DELETE FROM uploads WHERE uploader_user_id = ?", {user.id});
          avatar_keys = s.accounts.forget_avatars(user.id);
          // Sessions, members, tokens, bot workspaces and wallet go with the user row.
          auto sessions = s.accounts.delete_sessions_of(user.id);
          s.accounts.delete_user(user.id);
          tx.commit();
          for (const auto& id : sessions) end_session(s, id);
        }
        remove_avatar_files(s, avatar_keys);
        for (const auto& key : upload_keys) {
          std::error_code ec;
          std::filesystem::remove(s.uploads_dir() + "/" + key, ec);
        }
        auto resp = Response::no_content();
        resp.with_header("Set-Cookie", session_cookie(c.req, s.settings, "", true));
        return resp;
      },
      Work::Worker);
}

}  // namespace brindlow::server
