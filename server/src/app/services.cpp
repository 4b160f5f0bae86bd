#include "server/app/services.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "server/bus/redis_bus.hpp"
#include "server/http/log_text.hpp"
#include "server/stores/moderation.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {

// Upload bodies a stopped server was still receiving. Only old ones go: another node sharing the data
// folder may be receiving one now.
void remove_stale_spooled_uploads(const std::string& uploads_dir) {
  std::error_code ec;
  auto cutoff = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : std::filesystem::directory_iterator(uploads_dir, ec)) {
    if (!entry.path().filename().string().starts_with(".incoming-")) continue;
    std::error_code file_ec;
    if (entry.last_write_time(file_ec) < cutoff && !file_ec) std::filesystem::remove(entry.path(), file_ec);
  }
}

}  // namespace

Services::Services(Settings s, boost::asio::any_io_executor ex)
    : settings(std::move(s)),
      executor(ex),
      db((std::filesystem::create_directories(settings.data_dir), database_location(settings))),
      hub((migrate(db), db), ex) {
  std::filesystem::create_directories(uploads_dir());
  remove_stale_spooled_uploads(uploads_dir());
  outbox.forget_stored_bodies();
  if (!settings.bus.empty()) {
    hub.connect_bus(bus::BusOptions{settings.bus, settings.bus_retention, database_location(settings)});
    // What one node grants or counts, every node must see.
    auto* shared = hub.bus();
    tickets.share(shared);
    sign_in_per_account_address.share(shared, "sign-in-account-address");
    sign_in_per_account.share(shared, "sign-in-account");
    sign_in_per_address.share(shared, "sign-in-address");
    write_limits.share(shared);
    mail_per_address.share(shared, "mail-address");
    telemetry_per_address.share(shared, "telemetry-address");
  }
}

bool SignalThrottle::admit(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  if (last_.size() > 10000)
    std::erase_if(last_, [&](const auto& e) { return now - e.second >= interval_ms_; });
  auto [it, inserted] = last_.try_emplace(key, now);
  if (inserted) return true;
  if (now - it->second < interval_ms_) return false;
  it->second = now;
  return true;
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
  // The session's own team while the user is still in it; else the user's default, which the session
  // then keeps, so that a switch in another window does not move this one.
  std::optional<std::string> current = session.current_workspace_id;
  if (!current || !s.workspaces.member_of_user(*current, user->id)) {
    current = ensure_current_workspace(s, *user);
    if (current != session.current_workspace_id) s.accounts.set_session_workspace(session.id, current);
  }
  if (auto ws = current) {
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
  // The new session stays in the team it starts in, whatever the user's other sessions switch to.
  if (ws) s.accounts.set_session_workspace(created.session.id, ws);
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

void check_sign_in_rate(Services& s, const Request& req, const std::string& email) {
  // Every limiter counts the attempt, so that one refusing does not leave the others unaware of it.
  bool by_address = s.sign_in_per_address.hit("addr:" + req.remote_address);
  bool by_account_address = s.sign_in_per_account_address.hit("acct:" + email + "|" + req.remote_address);
  bool by_account = s.sign_in_per_account.hit("acct:" + email);
  if (!by_address || !by_account_address || !by_account) throw ApiError(429, "rate_limited");
}

// ---- mail

void send_mail(Services& s, const std::string& kind, const std::string& recipient, const std::string& subject,
               const std::string& body) {
  auto id = s.outbox.add(kind, recipient, subject, body);
  // The body holds one-time links: the log names the mail only.
  auto at = recipient.find('@');
  std::cerr << "[server] mail " << id << " kind=" << kind << " to=***"
            << log_safe(at == std::string::npos ? "" : recipient.substr(at)) << " (in the outbox)\n";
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
            {"pinnedAt", m.pinned_at ? json(iso8601(*m.pinned_at)) : json(nullptr)},
            {"pinnedBy", m.pinned_at && m.pinned_by ? json(*m.pinned_by) : json(nullptr)}};
  if (m.edited_at) j["editedAt"] = iso8601(*m.edited_at);
  if (m.deleted_at) j["deletedAt"] = iso8601(*m.deleted_at);
  for (auto key : {"attachmentsJson", "mentions", "reactions"})
    if (j[key].is_discarded()) j[key] = json::array();
  return j;
}

EventScope conversation_scope(Services& s, const Conversation& conversation) {
  return EventScope{conversation.workspace_id, conversation.id, s.conversations.member_ids(conversation.id),
                    conversation.kind == "channel" && !conversation.is_private, true};
}

namespace {

// Reads one code point (invalid bytes read as U+FFFD, one byte each).
char32_t next_code_point(const std::string& text, std::size_t& i) {
  auto c = static_cast<unsigned char>(text[i]);
  std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
  if (n == 0) {
    ++i;
    return c;
  }
  if (n == 9 || i + n >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k <= n; ++k) {
    auto b = static_cast<unsigned char>(text[i + k]);
    if ((b >> 6) != 2) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += n + 1;
  return cp;
}

// Letters, digits and marks of any script plus "._-", as the client's handle rule reads them. Without a
// Unicode database at hand, anything outside ASCII counts unless it lies in a punctuation, symbol, space
// or emoji block.
bool is_handle_char(char32_t c) {
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) || c == '.' || c == '_' || c == '-';
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7 || c == 0x37E || c == 0x387 || c == 0x60C || c == 0x61B || c == 0x61F ||
      c == 0x6D4 || c == 0x964 || c == 0x965 || c == 0xFFFD)
    return false;
  if ((c >= 0x66A && c <= 0x66D) || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x2E00 && c <= 0x2E7F) ||
      (c >= 0x3000 && c <= 0x303F) || (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xFE10 && c <= 0xFE1F) ||
      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
      (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) || (c >= 0xFFF0 && c <= 0xFFFF) ||
      (c >= 0x1F000 && c <= 0x1FAFF))
    return false;
  return true;
}

// The compatibility fold that matters for handles (which are ASCII): full-width letters and digits
// become ASCII, ASCII is lower-cased; everything else stays as it is.
char32_t fold(char32_t c) {
  if (c >= 0xFF10 && c <= 0xFF19) c = c - 0xFF10 + '0';
  if (c >= 0xFF21 && c <= 0xFF3A) c = c - 0xFF21 + 'A';
  if (c >= 0xFF41 && c <= 0xFF5A) c = c - 0xFF41 + 'a';
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  return c;
}

bool is_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// An "@" starts a mention at the start of the text or after a space, an opening bracket, ">" or ";" or a
// quote, as the client decides; emphasis or code marks right before it ("**@ada**", "`@ada`") are looked
// through, since the rendered text has a tag there.
bool mention_may_start(const std::string& body, std::size_t at) {
  auto k = at;
  while (k > 0 && (body[k - 1] == '*' || body[k - 1] == '_' || body[k - 1] == '~' || body[k - 1] == '`')) --k;
  if (k == 0) return true;
  auto b = k - 1;
  while (b > 0 && (static_cast<unsigned char>(body[b]) >> 6) == 2) --b;
  auto c = next_code_point(body, b);
  // Bytes that are not text (a broken sequence) cannot be part of a word the handle would continue.
  if (is_space(c) || c == 0xFFFD) return true;
  for (char32_t open : {U'(', U'[', U'{', U'<', U'>', U';', U'"', U'\'', U'\u201C', U'\u201D', U'\u2018',
                        U'\u2019', U'\u00AB', U'\u00BB', U'\u300C', U'\u300E'})
    if (c == open) return true;
  return false;
}

}  // namespace

std::vector<std::string> mention_handles(const std::string& body) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < body.size()) {
    auto at = i;
    auto cp = next_code_point(body, i);
    if (cp != '@' || !mention_may_start(body, at)) continue;
    std::vector<char32_t> run;
    auto j = i;
    while (j < body.size()) {
      auto k = j;
      auto c = next_code_point(body, k);
      if (!is_handle_char(c)) break;
      run.push_back(fold(c));
      j = k;
    }
    i = j;
    while (!run.empty() && (run.back() == '.' || run.back() == '_' || run.back() == '-')) run.pop_back();
    // Handles are ASCII: a run that goes on in another script ("@ada님", a Korean particle) names the
    // ASCII handle in front of it.
    std::string handle;
    bool ascii = true;
    for (auto c : run) {
      if (c >= 0x80) {
        ascii = false;
        break;
      }
      handle += static_cast<char>(c);
    }
    if (!ascii)
      while (!handle.empty() && (handle.back() == '.' || handle.back() == '_' || handle.back() == '-'))
        handle.pop_back();
    if (handle.size() < 2 || handle.size() > 40) continue;
    if (std::find(out.begin(), out.end(), handle) == out.end()) out.push_back(handle);
  }
  return out;
}

std::vector<std::string> mentioned_members(Services& s, const Conversation& conversation,
                                           const std::string& body_md, const std::string& author_id) {
  auto handles = mention_handles(body_md);
  bool broadcast = false;
  std::erase_if(handles, [&](const std::string& h) {
    bool b = h == "everyone" || h == "channel";
    broadcast = broadcast || b;
    return b;
  });
  std::vector<std::string> out;
  if (broadcast)
    for (const auto& m : s.conversations.member_ids(conversation.id))
      if (m != author_id) out.push_back(m);
  for (const auto& m : s.workspaces.members_by_handles(conversation.workspace_id, handles))
    if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  return out;
}

bool mentions_everyone(const std::string& body_md) {
  auto handles = mention_handles(body_md);
  return std::any_of(handles.begin(), handles.end(),
                     [](const auto& h) { return h == "everyone" || h == "channel"; });
}

MemberLabel member_label(Services& s, const std::string& member_id) {
  MemberLabel out;
  auto m = s.workspaces.member(member_id);
  if (!m) return out;
  out.kind = m->kind;
  if (m->kind == "agent") {
    if (auto a = s.workspaces.agent_by_member(member_id)) {
      out.name = a->name;
      out.handle = a->handle;
    }
  } else if (m->user_id) {
    if (auto u = s.accounts.find(*m->user_id)) {
      out.name = u->name;
      out.handle = u->handle;
    }
  }
  return out;
}

json notification_json(const Notification& n) {
  auto opt = [](const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); };
  return {{"id", n.id},
          {"kind", n.kind},
          {"title", n.title},
          {"body", n.body},
          {"link", opt(n.link)},
          {"conversationId", opt(n.conversation_id)},
          {"messageId", opt(n.message_id)},
          {"taskId", opt(n.task_id)},
          {"createdAt", iso8601(n.created_at)},
          {"readAt", n.read_at ? json(iso8601(*n.read_at)) : json(nullptr)}};
}

namespace {

// The inbox line for a message: its text on one line, at most 200 characters.
std::string notification_excerpt(const std::string& body) {
  std::string out;
  std::size_t chars = 0;
  bool space = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    auto c = static_cast<unsigned char>(body[i]);
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if ((c >> 6) != 2) {
      if (chars == 200) {
        out += "…";
        break;
      }
      if (space) {
        out += ' ';
        ++chars;
        space = false;
      }
      ++chars;
    }
    out += static_cast<char>(c);
  }
  return out;
}

// A direct message notifies its other participants; a channel message the members it mentions. Never
// the author, never agents (they have no inbox), never where the recipient muted the conversation or
// cannot see it.
void file_notifications(Services& s, const Conversation& conversation, const Message& m,
                        const std::vector<std::string>& mentions) {
  bool direct = conversation.kind == "dm";
  auto recipients = direct ? s.conversations.member_ids(conversation.id) : mentions;
  if (recipients.empty()) return;
  auto author = member_label(s, m.member_id);
  auto title = author.name.empty() ? std::string("Brindlow") : author.name;
  if (!direct && conversation.name) title += " · #" + *conversation.name;
  auto link = direct ? "/d/" + m.member_id + "?m=" + m.id : "/c/" + conversation.id + "?m=" + m.id;
  BlockStore blocks(s.db);
  for (const auto& member : recipients) {
    if (member == m.member_id) continue;
    auto who = s.workspaces.member(member);
    if (!who || who->kind != "user") continue;
    if (!s.conversations.can_view(conversation.id, conversation.workspace_id, member)) continue;
    if (s.conversations.is_muted(conversation.id, member)) continue;
    // Someone who blocked the author hears nothing from them; the author is never told.
    if (blocks.blocks(member, m.member_id)) continue;
    Notification n;
    n.workspace_id = conversation.workspace_id;
    n.member_id = member;
    n.kind = direct ? "dm" : "mention";
    n.title = title;
    n.body = notification_excerpt(m.body_md);
    n.link = link;
    n.conversation_id = conversation.id;
    n.message_id = m.id;
    n.created_at = m.ts;
    auto stored = s.notifications.add(std::move(n));
    s.hub.publish(EventScope{conversation.workspace_id, "", {member}, false, true},
                  {{"type", "notification.new"}, {"notification", notification_json(stored)}});
  }
}

}  // namespace

Message post_message(Services& s, const Conversation& conversation, NewMessage in) {
  in.mentions = mentioned_members(s, conversation, in.body_md, in.member_id);
  bool created = false;
  // The message and its "message.new" are stored together: a crash can never keep one without the other.
  auto tx = s.db.transaction();
  auto stored = s.conversations.append_message(in, &created);
  if (!created) return stored;
  s.search.index(stored.id, stored.body_md);
  s.hub.publish(
      conversation_scope(s, conversation),
      json{{"type", "message.new"}, {"conversationId", conversation.id}, {"message", message_json(stored)}});
  file_notifications(s, conversation, stored, in.mentions);
  tx.commit();
  // The message is stored and announced: whatever an observer does wrong must not turn that into a failed
  // answer for the sender, nor keep the next observer from hearing about it.
  for (const auto& observer : s.message_observers) {
    try {
      observer(stored, conversation);
    } catch (const std::exception& e) {
      std::cerr << "[server] message observer failed: " << e.what() << '\n';
    }
  }
  return stored;
}

}  // namespace brindlow::server
