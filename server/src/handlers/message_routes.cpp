// Acting on one message: edit, delete, reactions, pins, "mark unread from here" and translation. Each
// change and its realtime event are written in one transaction.
#include "server/app/message_removal.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/conversation_access.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::size_t kMaxEmojiChars = 16;

void require_writable(const Conversation& conv) {
  if (conv.archived) throw ApiError(403, "archived");
}

}  // namespace

void add_message_routes(Router& r, Services& s) {
  // Only the author edits; mentions follow the new text.
  r.add("PATCH", "/api/messages/{id}", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto [m, conv] = visible_message(s, id, c.param("id"));
    if (m.member_id != id.member_id) throw ApiError(403, "unauthorized");
    require_writable(conv);
    auto body = text_field(c.body(), "bodyMd", kMaxMessageChars, false);
    require_allowance(s.write_limits.edits, id.user_id);
    if (body.empty() && m.attachments_json == "[]") throw ApiError(400, "validation", {{"field", "bodyMd"}});
    auto mentions = mentioned_members(s, conv, body, m.member_id);
    auto at = now_ms();
    auto tx = s.db.transaction();
    s.conversations.edit_message(m.id, body, json(mentions).dump(), at);
    s.search.index(m.id, body);
    s.hub.publish(conversation_scope(s, conv), {{"type", "message.edited"},
                                                {"conversationId", conv.id},
                                                {"messageId", m.id},
                                                {"bodyMd", body},
                                                {"mentions", mentions},
                                                {"editedAt", iso8601(at)}});
    auto edited = s.conversations.find_message(m.id);
    tx.commit();
    if (!edited) throw ApiError(404, "not_found");
    return Response::json_body({{"message", message_json(*edited)}});
  });

  // The author deletes; in a moderated workspace its admins may delete anyone's message too.
  r.add("DELETE", "/api/messages/{id}", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto [m, conv] = visible_message(s, id, c.param("id"));
    bool moderator = s.settings.member_policy == "moderated" && id.role == "admin";
    if (m.member_id != id.member_id && !moderator) throw ApiError(403, "unauthorized");
    remove_message(s, m, conv, id.member_id);
    return Response::no_content();
  });

  r.add("POST", "/api/messages/{id}/reactions", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto [m, conv] = visible_message(s, id, c.param("id"));
    require_writable(conv);
    auto emoji = text_field(c.body(), "emoji", kMaxEmojiChars);
    if (!is_reaction_emoji(emoji)) throw ApiError(400, "validation", {{"field", "emoji"}});
    require_allowance(s.write_limits.reactions, id.user_id);
    auto tx = s.db.transaction();
    auto change = s.conversations.toggle_reaction(m.id, id.member_id, emoji);
    if (change.over_limit) throw ApiError(409, "too_many_reactions");
    s.hub.publish(conversation_scope(s, conv), {{"type", "reaction.toggled"},
                                                {"conversationId", conv.id},
                                                {"messageId", m.id},
                                                {"memberId", id.member_id},
                                                {"emoji", emoji},
                                                {"added", change.added}});
    tx.commit();
    return Response::json_body({{"added", change.added}});
  });

  r.add("POST", "/api/messages/{id}/pin", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto [m, conv] = visible_message(s, id, c.param("id"));
    require_writable(conv);
    // Pins change what everyone sees first: guests only read and chat.
    if (id.role == "guest") throw ApiError(403, "guest_read_only");
    require_allowance(s.write_limits.reactions, id.user_id);
    auto tx = s.db.transaction();
    auto at = s.conversations.toggle_pin(m.id, id.member_id);
    s.hub.publish(conversation_scope(s, conv), {{"type", "message.pinned"},
                                                {"conversationId", conv.id},
                                                {"messageId", m.id},
                                                {"pinnedAt", at ? json(iso8601(*at)) : json(nullptr)},
                                                {"memberId", id.member_id}});
    tx.commit();
    return Response::json_body({{"pinnedAt", at ? json(iso8601(*at)) : json(nullptr)}});
  });

  // Moves the caller's read position to just before the message (a thread reply: before its root).
  r.add("POST", "/api/messages/{id}/unread-from", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto [m, conv] = visible_message(s, id, c.param("id"));
    require_participant(s, id, conv);
    if (m.parent_id)
      if (auto root = s.conversations.find_message(*m.parent_id)) m = *root;
    auto tx = s.db.transaction();
    auto at = s.conversations.mark_unread_from(m, id.member_id);
    // Read state is private: only the reader's own connections hear of it.
    s.hub.publish(EventScope{id.workspace_id, conv.id, {id.member_id}, false, true},
                  {{"type", "conversation.read"},
                   {"conversationId", conv.id},
                   {"memberId", id.member_id},
                   {"lastReadAt", iso8601(at)},
                   {"unread", true}});
    tx.commit();
    return Response::json_body({{"conversationId", conv.id}});
  });

  // No translation provider is configured on this server: 404, which the client shows as "unavailable".
  // With --dev a stand-in answers a marked copy so every state of the translation bar can be reached.
  r.add("POST", "/api/messages/{id}/translate", Access::User, [&s](Call& c) {
    if (!s.settings.dev) throw ApiError(404, "not_found");
    const auto& id = c.member();
    auto [m, conv] = visible_message(s, id, c.param("id"));
    auto target = text_field(c.body(), "target", 35);
    bool same = m.body_md.rfind("[" + target + "] ", 0) == 0;
    return Response::json_body({{"text", same ? m.body_md : "[" + target + "] " + m.body_md},
                                {"source", same ? target : "und"},
                                {"same", same}});
  });
}

}  // namespace brindlow::server
