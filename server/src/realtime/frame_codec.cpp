/*
 * Turns a realtime event held as JSON into the contents of one frame, either JSON text or a
 * serialized protobuf Frame, with an optional cursor added. The binary path looks at the event's
 * type, picks the matching body and fills it through small readers that give a default for a
 * missing or mistyped field. An event with no typed body travels as JSON in the generic one, so an
 * unknown type is not dropped. No state is kept between calls.
 */
#include "server/realtime/frame_codec.hpp"

#include <array>

#include "realtime.pb.h"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

using nlohmann::json;
namespace rt = brindlow::realtime;

// find on a value that is not an object returns end(), so that case gives an empty string too.
// Callers that must tell an absent field from an empty one ask has_str first.
std::string str(const json& e, const char* key) {
  auto it = e.find(key);
  return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool has_str(const json& e, const char* key) {
  auto it = e.find(key);
  return it != e.end() && it->is_string();
}

std::uint64_t uint(const json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end()) return 0;
  // Unsigned is tested first because is_number_integer is true for it as well, and a value above
  // the int64 maximum would not survive the signed branch. So 7 gives 7, -3 gives 0, true gives 1,
  // and 2.5 or "7" gives 0.
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer())
    return it->get<std::int64_t>() < 0 ? 0 : static_cast<std::uint64_t>(it->get<std::int64_t>());
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  return 0;
}

// ISO text in the event becomes epoch milliseconds on the wire.
std::optional<std::uint64_t> timestamp(const json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_string()) return std::nullopt;
  auto ms = parse_iso8601(it->get<std::string>());
  // Times before 1970 are negative and do not fit the unsigned field, so they count as absent,
  // like text that does not parse.
  if (!ms || *ms < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*ms);
}

std::string json_list(const json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end() || it->is_null()) return "[]";
  return it->dump();
}

void fill_message(rt::MessageBody& m, const json& msg) {
  m.set_id(str(msg, "id"));
  m.set_conversation_id(str(msg, "conversationId"));
  m.set_member_id(str(msg, "memberId"));
  if (has_str(msg, "parentId")) m.set_parent_id(str(msg, "parentId"));
  m.set_body_md(str(msg, "bodyMd"));
  m.set_attachments_json(json_list(msg, "attachmentsJson"));
  if (auto it = msg.find("mentions"); it != msg.end() && it->is_array())
    for (const auto& id : *it)
      if (id.is_string()) m.add_mentions(id.get<std::string>());
  m.set_ts(timestamp(msg, "ts").value_or(0));
  m.set_reactions(json_list(msg, "reactions"));
  m.set_reply_count(uint(msg, "replyCount"));
  // A seq that is absent, zero or negative leaves the field unset; is_number_integer accepts
  // unsigned values too.
  if (auto it = msg.find("seq"); it != msg.end() && it->is_number_integer() && it->get<std::int64_t>() >= 1)
    m.set_seq(static_cast<std::uint64_t>(it->get<std::int64_t>()));
}

}  // namespace

unsigned presence_number(std::string_view status) {
  // The position gives the wire number: online is 1, working is 4, offline is 6, and an unknown
  // word gives 0. Reordering or inserting words would renumber statuses for receivers, so a new
  // one belongs at the end.
  static constexpr std::array<std::string_view, 6> words = {"online",  "away", "busy",
                                                            "working", "idle", "offline"};
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == status) return static_cast<unsigned>(i + 1);
  return 0;
}

std::string encode_text_frame(const json& event, std::string_view cursor) {
  // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
  if (cursor.empty()) return event.dump(-1, ' ', false, json::error_handler_t::replace);
  // The caller's event is const and must stay without the cursor, so `_c` goes into a copy, which
  // the early return avoids when there is no cursor.
  json copy = event;
  copy["_c"] = cursor;
  return copy.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string encode_binary_frame(const json& e, std::string_view cursor) {
  rt::Frame frame;
  if (!cursor.empty()) frame.set_cursor(std::string(cursor));
  const std::string type = str(e, "type");
  if (type == "hello") {
    auto* h = frame.mutable_hello();
    h->set_member_id(str(e, "memberId"));
    h->set_user_id(str(e, "userId"));
    if (auto it = e.find("subscribedConversations"); it != e.end() && it->is_array())
      for (const auto& id : *it)
        if (id.is_string()) h->add_subscribed_conversations(id.get<std::string>());
    if (auto it = e.find("rt"); it != e.end() && it->is_object()) {
      auto* r = h->mutable_rt();
      r->set_v(uint(*it, "v"));
      // uint turns both true and 1 into a nonzero value, so either form of the flag works.
      r->set_resume(uint(*it, "resume") != 0);
      r->set_workspace_id(str(*it, "workspaceId"));
      if (has_str(*it, "cursor")) r->set_cursor(str(*it, "cursor"));
    }
  } else if (type == "resume.ok") {
    auto* b = frame.mutable_resume_ok();
    b->set_replayed(uint(e, "replayed"));
    b->set_cursor(str(e, "cursor"));
  } else if (type == "resume.resync") {
    auto* b = frame.mutable_resume_resync();
    b->set_reason(str(e, "reason"));
    if (has_str(e, "cursor")) b->set_cursor(str(e, "cursor"));
  } else if (type == "ping") {
    // There is no field to set here; calling the mutable accessor is what marks ping as present.
    frame.mutable_ping();
  } else if (type == "message.new" && e.contains("message") && e["message"].is_object()) {
    // Reached only when `message` is an object; otherwise the event ends up in the generic body.
    auto* b = frame.mutable_message_new();
    b->set_conversation_id(str(e, "conversationId"));
    fill_message(*b->mutable_message(), e["message"]);
  } else if (type == "message.edited") {
    auto* b = frame.mutable_message_edited();
    b->set_conversation_id(str(e, "conversationId"));
    b->set_message_id(str(e, "messageId"));
    b->set_body_md(str(e, "bodyMd"));
    b->set_edited_at(timestamp(e, "editedAt").value_or(0));
  } else if (type == "message.deleted") {
    auto* b = frame.mutable_message_deleted();
    b->set_conversation_id(str(e, "conversationId"));
    b->set_message_id(str(e, "messageId"));
  } else if (type == "reaction.toggled") {
    auto* b = frame.mutable_reaction_toggled();
    b->set_conversation_id(str(e, "conversationId"));
    b->set_message_id(str(e, "messageId"));
    b->set_member_id(str(e, "memberId"));
    b->set_emoji(str(e, "emoji"));
    b->set_added(uint(e, "added") != 0);
  } else if (type == "typing") {
    auto* b = frame.mutable_typing();
    b->set_conversation_id(str(e, "conversationId"));
    b->set_member_id(str(e, "memberId"));
  } else if (type == "presence.update") {
    auto* b = frame.mutable_presence_update();
    b->set_member_id(str(e, "memberId"));
    b->set_status(presence_number(str(e, "status")));
  } else if (type == "conversation.read") {
    auto* b = frame.mutable_conversation_read();
    b->set_conversation_id(str(e, "conversationId"));
    b->set_member_id(str(e, "memberId"));
    // Unlike editedAt, which falls back to 0, an unreadable lastReadAt leaves the field unset.
    if (auto ms = timestamp(e, "lastReadAt")) b->set_last_read_at(*ms);
    b->set_unread(uint(e, "unread") != 0);
  } else if (type == "agent.run.started") {
    auto* b = frame.mutable_agent_run_started();
    if (has_str(e, "conversationId")) b->set_conversation_id(str(e, "conversationId"));
    b->set_agent_id(str(e, "agentId"));
    if (has_str(e, "agentName")) b->set_agent_name(str(e, "agentName"));
    if (has_str(e, "agentHandle")) b->set_agent_handle(str(e, "agentHandle"));
    b->set_run_id(str(e, "runId"));
    b->set_trigger(str(e, "trigger"));
  } else if (type == "agent.run.finished" && !e.contains("errors")) {
    auto* b = frame.mutable_agent_run_finished();
    if (has_str(e, "conversationId")) b->set_conversation_id(str(e, "conversationId"));
    b->set_agent_id(str(e, "agentId"));
    b->set_run_id(str(e, "runId"));
    b->set_status(str(e, "status"));
  } else {
    // Everything else, including a finished run that carries members the binary body has no field
    // for (its errors), travels whole as JSON inside the generic body.
    auto* b = frame.mutable_generic();
    b->set_type(type);
    b->set_json(e.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  return frame.SerializeAsString();
}

}  // namespace brindlow::server
