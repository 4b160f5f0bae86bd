// Creating and managing conversations: channels (rename, archive, delete, members), direct messages
// found or created per pair, the note to self, mute, pins. Every write checks the caller's rights here;
// the client only hides controls.
#include <algorithm>

#include "server/app/bot_engine.hpp"
#include "server/app/validate.hpp"
#include "server/app/views.hpp"
#include "server/handlers/conversation_access.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::size_t kMaxChannelName = 80;
constexpr std::size_t kMaxTopic = 250;

// Lower case; every character outside a–z, 0–9, "-" and "_" becomes one "-". Create and rename both
// use it, so no stored name is one that create would refuse.
std::string channel_name(const json& body) {
  auto raw = text_field(body, "name", kMaxChannelName);
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    auto c = static_cast<unsigned char>(raw[i]);
    if ((c >> 6) == 2) continue;  // continuation byte: its code point already became "-"
    c = static_cast<unsigned char>(std::tolower(c));
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += keep ? static_cast<char>(c) : '-';
  }
  return out;
}

std::optional<std::string> topic_field(const json& body) {
  return optional_text_field(body, "topic", kMaxTopic);
}

json participants_json(const std::vector<Participant>& list) {
  json out = json::array();
  for (const auto& p : list) out.push_back({{"memberId", p.member_id}, {"role", p.role}});
  return out;
}

// The list item of the caller's view of a conversation (the shape GET /conversations answers).
json summary_for(Services& s, const Identity& id, const std::string& conversation_id) {
  for (const auto& row : s.conversations.list_for_member(id.workspace_id, id.member_id))
    if (row.conversation.id == conversation_id) return conversation_summary_json(row);
  // Deleted by someone else since the caller's check: gone for the caller too.
  auto conv = s.conversations.find(conversation_id);
  if (!conv) throw ApiError(404, "not_found");
  ConversationSummary row;
  row.conversation = *conv;
  row.member_ids = s.conversations.member_ids(conversation_id);
  return conversation_summary_json(row);
}

Conversation managed_channel(Services& s, const Identity& id, const std::string& conversation_id) {
  auto conv = visible_conversation(s, id, conversation_id);
  if (conv.kind != "channel") throw ApiError(400, "validation", {{"field", "kind"}});
  if (!can_manage_channel(s, id, conv)) throw ApiError(403, "unauthorized");
  return conv;
}

// Member ids of the caller's workspace named in `memberIds` ("member_not_found" for any other).
std::vector<std::string> workspace_member_ids(Services& s, const Identity& id, const json& body,
                                              std::size_t max) {
  auto it = body.find("memberIds");
  if (it == body.end() || !it->is_array() || it->size() > max)
    throw ApiError(400, "validation", {{"field", "memberIds"}});
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string()) throw ApiError(400, "validation", {{"field", "memberIds"}});
    auto m = s.workspaces.member(v.get<std::string>());
    if (!m || m->workspace_id != id.workspace_id) throw ApiError(400, "member_not_found");
    if (std::find(out.begin(), out.end(), m->id) == out.end()) out.push_back(m->id);
  }
  return out;
}

void announce_revoked(Services& s, const std::string& workspace_id, const std::string& conversation_id,
                      std::vector<std::string> members) {
  if (members.empty()) return;
  s.hub.publish(
      EventScope{workspace_id, "", std::move(members), false, true},
      {{"type", "membership.revoked"}, {"scope", "conversation"}, {"conversationId", conversation_id}});
}

}  // namespace

void add_channel_routes(Router& r, Services& s) {
  // {kind:"channel", name, topic?, private?} creates a channel with the caller as its admin;
  // {kind:"dm", memberIds:[id]} finds or creates the direct conversation with that member ([] or [own id]:
  // the note to self).
  r.add("POST", "/api/conversations", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto body = c.body();
    auto kind = body.value("kind", json()).is_string() ? body["kind"].get<std::string>() : std::string();
    if (kind == "channel") {
      if (id.role == "guest") throw ApiError(403, "guest_read_only");
      require_allowance(s.write_limits.channels, id.user_id);
      auto name = channel_name(body);
      auto topic = topic_field(body).value_or("");
      bool is_private =
          body.contains("private") && body["private"].is_boolean() && body["private"].get<bool>();
      auto tx = s.db.transaction();
      auto conv = s.conversations.create_channel(id.workspace_id, name, topic, is_private, {});
      s.conversations.add_member(conv.id, id.member_id, "admin");
      tx.commit();
      return Response::json_body(summary_for(s, id, conv.id), 201);
    }
    if (kind != "dm") throw ApiError(400, "validation", {{"field", "kind"}});
    auto others = workspace_member_ids(s, id, body, 1);
    std::vector<std::string> pair{id.member_id};
    for (const auto& m : others)
      if (m != id.member_id) pair.push_back(m);
    // A bot its owner keeps to themselves: hiding the button is not enough, nobody else opens the DM.
    for (const auto& m : others)
      if (auto agent = s.workspaces.agent_by_member(m); agent && !may_message_directly(*agent, id.user_id))
        throw ApiError(403, "bot_dm_owner_only");
    // Find and create under one write lock: two tabs opening the same DM end in one conversation.
    auto tx = s.db.transaction();
    if (auto existing = s.conversations.find_dm(id.workspace_id, pair)) {
      tx.commit();
      return Response::json_body(summary_for(s, id, existing->id));
    }
    auto conv = s.conversations.create_dm(id.workspace_id, pair);
    tx.commit();
    return Response::json_body(summary_for(s, id, conv.id), 201);
  });

  r.add("GET", "/api/conversations/{id}", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = visible_conversation(s, id, c.param("id"));
    auto d = s.conversations.detail(conv.id, id.member_id);
    if (!d) throw ApiError(404, "not_found");
    json j = summary_for(s, id, conv.id);
    j["muted"] = d->muted;
    j["lastReadAt"] = opt_time(d->last_read_at);
    return Response::json_body({{"conversation", j}, {"members", participants_json(d->members)}});
  });

  r.add("PATCH", "/api/conversations/{id}", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = managed_channel(s, id, c.param("id"));
    auto body = c.body();
    auto name = body.contains("name") ? channel_name(body) : conv.name.value_or("");
    if (name.empty()) throw ApiError(400, "validation", {{"field", "name"}});
    s.conversations.update_channel(conv.id, name, topic_field(body));
    return Response::json_body({{"conversation", summary_for(s, id, conv.id)}});
  });

  r.add("DELETE", "/api/conversations/{id}", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = managed_channel(s, id, c.param("id"));
    auto tx = s.db.transaction();
    auto former = s.conversations.member_ids(conv.id);
    s.search.remove_conversation(conv.id);
    s.conversations.remove(conv.id);
    announce_revoked(s, conv.workspace_id, conv.id, std::move(former));
    tx.commit();
    return Response::no_content();
  });

  for (auto [path, archived] : {std::pair{"/api/conversations/{id}/archive", true},
                                std::pair{"/api/conversations/{id}/unarchive", false}}) {
    r.add("POST", path, Access::User, [&s, archived](Call& c) {
      auto conv = managed_channel(s, c.member(), c.param("id"));
      s.conversations.set_archived(conv.id, archived);
      return Response::no_content();
    });
  }

  r.add("POST", "/api/conversations/{id}/mute", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = visible_conversation(s, id, c.param("id"));
    auto body = c.body();
    if (!body.contains("muted") || !body["muted"].is_boolean())
      throw ApiError(400, "validation", {{"field", "muted"}});
    require_participant(s, id, conv);
    s.conversations.set_muted(conv.id, id.member_id, body["muted"].get<bool>());
    return Response::no_content();
  });

  // Anyone in the channel (or a workspace admin) may add people and agents of the workspace.
  r.add("POST", "/api/conversations/{id}/members", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = visible_conversation(s, id, c.param("id"));
    if (conv.kind != "channel") throw ApiError(400, "validation", {{"field", "kind"}});
    if (id.role == "guest") throw ApiError(403, "guest_read_only");
    if (id.role != "admin") require_participant(s, id, conv);
    if (conv.archived) throw ApiError(403, "archived");
    auto added = workspace_member_ids(s, id, c.body(), 100);
    if (added.empty()) throw ApiError(400, "validation", {{"field", "memberIds"}});
    auto tx = s.db.transaction();
    for (const auto& m : added) s.conversations.add_member(conv.id, m);
    tx.commit();
    return Response::json_body({{"members", participants_json(s.conversations.participants(conv.id))}});
  });

  // Channel admins remove anyone; everyone may remove themself (leave).
  r.add("DELETE", "/api/conversations/{id}/members/{memberId}", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto conv = visible_conversation(s, id, c.param("id"));
    if (conv.kind != "channel") throw ApiError(400, "validation", {{"field", "kind"}});
    const auto& target = c.param("memberId");
    if (target != id.member_id && !can_manage_channel(s, id, conv)) throw ApiError(403, "unauthorized");
    auto tx = s.db.transaction();
    if (!s.conversations.remove_member(conv.id, target)) throw ApiError(404, "not_found");
    announce_revoked(s, conv.workspace_id, conv.id, {target});
    tx.commit();
    return Response::no_content();
  });

  r.add("GET", "/api/conversations/{id}/pins", Access::Viewer, [&s](Call& c) {
    auto conv = visible_conversation(s, c.member(), c.param("id"));
    json list = json::array();
    for (const auto& m : s.conversations.pins(conv.id)) list.push_back(message_json(m));
    return Response::json_body({{"pins", list}});
  });
}

}  // namespace brindlow::server
