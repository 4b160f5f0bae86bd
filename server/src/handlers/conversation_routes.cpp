// The conversation list, message pages and the window around a message, sending, read state and typing.
// Channel and message management endpoints join this file's area as the conversation screens grow.
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "server/app/billing_settings.hpp"
#include "server/app/bot_engine.hpp"
#include "server/app/validate.hpp"
#include "server/app/views.hpp"
#include "server/handlers/conversation_access.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

Conversation visible_conversation(Services& s, const Identity& id, const std::string& conversation_id) {
  auto conv = s.conversations.find(conversation_id);
  if (!conv || conv->workspace_id != id.workspace_id) throw ApiError(404, "not_found");
  if (!s.conversations.can_view(conv->id, id.workspace_id, id.member_id)) throw ApiError(403, "not_a_member");
  return *conv;
}

void require_participant(Services& s, const Identity& id, const Conversation& conversation) {
  if (id.member_id.empty() || !s.conversations.is_member(conversation.id, id.member_id))
    throw ApiError(403, "not_a_member");
}

bool can_manage_channel(Services& s, const Identity& id, const Conversation& conversation) {
  if (conversation.kind != "channel" || id.member_id.empty()) return false;
  if (id.role == "admin") return true;
  return s.conversations.member_role(conversation.id, id.member_id) == "admin";
}

std::pair<Message, Conversation> visible_message(Services& s, const Identity& id,
                                                 const std::string& message_id) {
  auto m = s.conversations.find_message(message_id);
  if (!m) throw ApiError(404, "not_found");
  auto conv = visible_conversation(s, id, m->conversation_id);
  if (m->deleted_at) throw ApiError(404, "not_found");
  return {*m, conv};
}

namespace {

constexpr std::size_t kMaxAttachments = 20;

constexpr std::int64_t kDefaultPageSize = 50;
constexpr std::int64_t kMaxPageSize = 100;
constexpr std::int64_t kDefaultAroundCount = 25;
// "@everyone" writes an inbox entry for every member: in a channel larger than this, only its admins say it.
constexpr std::size_t kOpenBroadcastMembers = 50;

void check_broadcast(Services& s, const Identity& id, const Conversation& conv, const std::string& body_md) {
  if (conv.kind != "channel" || !mentions_everyone(body_md)) return;
  if (s.conversations.member_ids(conv.id).size() > kOpenBroadcastMembers && !can_manage_channel(s, id, conv))
    throw ApiError(403, "broadcast_not_allowed");
  require_allowance(s.write_limits.broadcasts, id.user_id);
}

json message_list_json(const std::vector<Message>& messages) {
  json list = json::array();
  for (const auto& m : messages) list.push_back(message_json(m));
  return list;
}

// Attachments are the records POST /uploads answered. A key passes only for whoever may already read the
// file: knowing a key is not a right to it, or to keep it after losing access to where it was posted.
json checked_attachments(Services& s, const Identity& id, const json& body) {
  json out = json::array();
  auto it = body.find("attachments");
  if (it == body.end() || it->is_null()) return out;
  if (!it->is_array() || it->size() > kMaxAttachments)
    throw ApiError(400, "validation", {{"field", "attachments"}});
  for (const auto& a : *it) {
    if (!a.is_object() || !a.contains("key") || !a["key"].is_string())
      throw ApiError(400, "validation", {{"field", "attachments"}});
    auto up = s.uploads.find(a["key"].get<std::string>());
    if (!up || up->workspace_id != id.workspace_id ||
        !may_read_upload(s, *up, id.user_id, id.spectator, id.workspace_id))
      throw ApiError(400, "validation", {{"field", "attachments"}});
    json rec = {{"key", up->key},
                {"name", up->name},
                {"contentType", up->content_type},
                {"size", up->size},
                {"url", "/api/files/" + up->key + "/" + percent_encode(up->name)}};
    if (up->width) rec["width"] = *up->width;
    if (up->height) rec["height"] = *up->height;
    out.push_back(std::move(rec));
  }
  return out;
}

}  // namespace

void add_conversation_routes(Router& r, Services& s) {
  r.add("GET", "/api/conversations", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto rows = id.spectator ? s.conversations.list_public(id.workspace_id)
                             : s.conversations.list_for_member(id.workspace_id, id.member_id);
    json list = json::array();
    for (const auto& row : rows) list.push_back(conversation_summary_json(row));
    return Response::json_body({{"conversations", list}});
  });

  // One page of the top level or of a thread, newest page first, each page oldest first.
  r.add("GET", "/api/conversations/{id}/messages", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = visible_conversation(s, id, c.param("id"));
    std::optional<std::string> thread_root;
    if (auto parent = c.req.query_param("parent_id"); parent && !parent->empty()) {
      auto root = s.conversations.find_message(*parent);
      if (!root || root->conversation_id != conv.id || root->parent_id) throw ApiError(404, "not_found");
      thread_root = root->id;
    }
    auto limit = integer_query(c.req, "limit", 1, kMaxPageSize, kDefaultPageSize);
    PageCursor cursor;
    if (auto seq = integer_query(c.req, "beforeSeq", 1, INT64_MAX, 0); seq > 0) {
      cursor.before_seq = seq;
    } else if (auto before = c.req.query_param("before"); before && !before->empty()) {
      cursor.before_ms = parse_iso8601(*before);
      if (!cursor.before_ms) throw ApiError(400, "validation", {{"field", "before"}});
    }
    auto page = s.conversations.message_page(conv.id, thread_root, cursor, static_cast<std::size_t>(limit));
    return Response::json_body({{"messages", message_list_json(page.messages)}, {"hasMore", page.has_more}});
  });

  // The window around one message, for jumps from links, search and notifications.
  r.add("GET", "/api/conversations/{id}/messages/around", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = visible_conversation(s, id, c.param("id"));
    auto message_id = c.req.query_param("messageId").value_or("");
    if (message_id.empty()) throw ApiError(400, "validation", {{"field", "messageId"}});
    auto before = integer_query(c.req, "before", 0, kMaxPageSize, kDefaultAroundCount);
    auto after = integer_query(c.req, "after", 0, kMaxPageSize, kDefaultAroundCount);
    auto target = s.conversations.find_message(message_id);
    if (!target || target->conversation_id != conv.id || target->deleted_at) throw ApiError(404, "not_found");
    auto window = s.conversations.messages_around(*target, static_cast<std::size_t>(before),
                                                  static_cast<std::size_t>(after));
    json parent_message = nullptr;
    if (target->parent_id)
      if (auto root = s.conversations.find_message(*target->parent_id)) parent_message = message_json(*root);
    return Response::json_body({{"messages", message_list_json(window.messages)},
                                {"targetId", target->id},
                                {"hasEarlier", window.has_earlier},
                                {"hasLater", window.has_later},
                                {"parentId", target->parent_id ? json(*target->parent_id) : json(nullptr)},
                                {"parentMessage", parent_message}});
  });

  r.add("POST", "/api/conversations/{id}/messages", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    require_allowance(s.write_limits.messages, id.user_id);
    auto conv = visible_conversation(s, id, c.param("id"));
    if (conv.archived) throw ApiError(403, "archived");
    auto body = c.body();
    NewMessage m;
    m.conversation_id = conv.id;
    m.member_id = id.member_id;
    m.body_md = text_field(body, "bodyMd", kMaxMessageChars, false);
    m.attachments_json = checked_attachments(s, id, body).dump();
    if (m.body_md.empty() && m.attachments_json == "[]")
      throw ApiError(400, "validation", {{"field", "bodyMd"}});
    check_broadcast(s, id, conv, m.body_md);
    m.client_message_id = optional_text_field(body, "clientMessageId", 64);
    if (auto parent = optional_text_field(body, "parentId", 64); parent && !parent->empty()) {
      auto root = s.conversations.find_message(*parent);
      if (!root || root->conversation_id != conv.id || root->parent_id)
        throw ApiError(400, "validation", {{"field", "parentId"}});
      m.parent_id = parent;
    }
    // Writing in a public channel joins it.
    if (!s.conversations.is_member(conv.id, id.member_id)) s.conversations.add_member(conv.id, id.member_id);
    // Marked before the post: a post that fails after this leaves a file kept, never one collected.
    std::vector<std::string> attached;
    for (const auto& a : json::parse(m.attachments_json)) attached.push_back(a["key"].get<std::string>());
    s.uploads.mark_attached(attached);
    auto stored = post_message(s, conv, std::move(m));
    return Response::json_body({{"message", message_json(stored)}}, 201);
  });

  r.add("POST", "/api/conversations/{id}/read", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = visible_conversation(s, id, c.param("id"));
    if (!s.conversations.is_member(conv.id, id.member_id)) return Response::no_content();
    auto tx = s.db.transaction();
    auto at = s.conversations.mark_read(conv.id, id.member_id);
    // Read state is private: only the reader's own connections hear of it.
    s.hub.publish(EventScope{id.workspace_id, conv.id, {id.member_id}, false, true},
                  {{"type", "conversation.read"},
                   {"conversationId", conv.id},
                   {"memberId", id.member_id},
                   {"lastReadAt", iso8601(at)},
                   {"unread", false}});
    tx.commit();
    return Response::no_content();
  });

  r.add("POST", "/api/conversations/{id}/typing", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    require_allowance(s.write_limits.typing, id.user_id);
    auto conv = visible_conversation(s, id, c.param("id"));
    // Clients may post on every keystroke; one event per member and conversation a second is enough
    // for a typing line that lasts several seconds.
    if (!s.typing_throttle.admit(id.member_id + "|" + conv.id, now_ms())) return Response::no_content();
    auto scope = conversation_scope(s, conv);
    scope.durable = false;
    s.hub.publish(scope, {{"type", "typing"}, {"conversationId", conv.id}, {"memberId", id.member_id}});
    return Response::no_content();
  });
}

void add_work_routes(Router& r, Services& s) {
  r.add("GET", "/api/agents", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    json list = json::array();
    for (const auto& a : s.workspaces.agents(id.workspace_id)) list.push_back(agent_listing_json(s, a));
    return Response::json_body({{"agents", list}});
  });

  r.add("GET", "/api/tasks", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    // A board loads its whole list; bigger pages spare it round trips (counters stay one grouped query each).
    auto limit = integer_query(c.req, "limit", 1, 500, 100);
    auto page = s.tasks.page(id.workspace_id, c.req.query_param("cursor"), static_cast<std::size_t>(limit));
    auto list = tasks_json(s, page.tasks, id.spectator);
    return Response::json_body(
        {{"tasks", list}, {"nextCursor", page.next_cursor ? json(*page.next_cursor) : json(nullptr)}});
  });
}

void add_admin_routes(Router& r, Services& s) {
  // The operator console is for designated operator accounts with a verified email.
  r.add("GET", "/api/admin/access", Access::User, [&s](Call& c) {
    return Response::json_body({{"allowed", is_service_operator(s, c.identity().user_id)}});
  });
}

}  // namespace brindlow::server
