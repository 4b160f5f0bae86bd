/*
 * Checks how JSON events become realtime frames, binary or text. Binary frames are encoded and
 * then parsed back through the generated protobuf class, so the assertions look at what a reader
 * would get rather than at raw bytes. An event gets a typed body when one can hold all of it, and
 * otherwise travels whole as JSON in the generic body. The cursor is passed beside the event and
 * not inside it, and an empty one means that the frame has none.
 */
#include "server/realtime/frame_codec.hpp"

#include <gtest/gtest.h>

#include "realtime.pb.h"

using namespace brindlow::server;
using nlohmann::json;
namespace rt = brindlow::realtime;

namespace {
// Uses EXPECT because ASSERT can only return from a void function. After a failed parse the caller
// goes on with whatever the frame holds, so its own checks will usually fail too.
rt::Frame decode(const std::string& bytes) {
  rt::Frame f;
  EXPECT_TRUE(f.ParseFromString(bytes));
  return f;
}
}  // namespace

TEST(FrameCodec, MessageNewCarriesEveryFieldAndMillisecondTimes) {
  // The event holds JSON values while the frame has its own types: the ISO time becomes
  // milliseconds since 1970, and the attachment and reaction arrays become JSON text. A braced
  // list of plain strings, such as mentions, is read by nlohmann as an array.
  json msg = {{"id", "msg_1"},
              {"conversationId", "c_1"},
              {"memberId", "m_1"},
              {"parentId", nullptr},
              {"bodyMd", "hi @bo"},
              {"attachmentsJson", json::array()},
              {"mentions", {"m_2"}},
              {"ts", "2024-05-01T12:00:00.250Z"},
              {"reactions", json::array({{{"emoji", "👍"}, {"memberId", "m_2"}}})},
              {"replyCount", 3},
              {"seq", 9}};
  auto f = decode(
      encode_binary_frame({{"type", "message.new"}, {"conversationId", "c_1"}, {"message", msg}}, "5-6"));
  EXPECT_EQ(f.cursor(), "5-6");
  // Stops here on a wrong body, because protobuf would otherwise hand out an empty default message
  // and each check below would fail without showing why.
  ASSERT_EQ(f.body_case(), rt::Frame::kMessageNew);
  const auto& m = f.message_new().message();
  EXPECT_EQ(m.id(), "msg_1");
  EXPECT_FALSE(m.has_parent_id());  // null stays absent, so the reader yields null
  EXPECT_EQ(m.ts(), 1714564800250u);
  EXPECT_EQ(m.mentions_size(), 1);
  EXPECT_EQ(json::parse(m.reactions())[0]["emoji"], "👍");
  EXPECT_EQ(m.attachments_json(), "[]");
  // Presence is checked apart from the value, since an unset number would read as 0.
  ASSERT_TRUE(m.has_seq());
  EXPECT_EQ(m.seq(), 9u);
}

TEST(FrameCodec, BodiesByEventKind) {
  struct Case {
    json event;
    rt::Frame::BodyCase body;
  };
  const Case cases[] = {
      {{{"type", "hello"}, {"memberId", "m"}, {"rt", {{"v", 1}, {"resume", true}, {"workspaceId", "w"}}}},
       rt::Frame::kHello},
      {{{"type", "resume.ok"}, {"replayed", 12}, {"cursor", "1-2"}}, rt::Frame::kResumeOk},
      {{{"type", "resume.resync"}, {"reason", "too_old"}}, rt::Frame::kResumeResync},
      {{{"type", "ping"}}, rt::Frame::kPing},
      {{{"type", "typing"}, {"conversationId", "c"}, {"memberId", "m"}}, rt::Frame::kTyping},
      {{{"type", "presence.update"}, {"memberId", "m"}, {"status", "working"}}, rt::Frame::kPresenceUpdate},
      {{{"type", "conversation.read"}, {"conversationId", "c"}, {"memberId", "m"}, {"unread", false}},
       rt::Frame::kConversationRead},
      {{{"type", "agent.run.finished"}, {"agentId", "a"}, {"runId", "r"}, {"status", "ok"}},
       rt::Frame::kAgentRunFinished},
      // A finished run with errors has members body 28 cannot hold: it goes whole as JSON.
      {{{"type", "agent.run.finished"}, {"agentId", "a"}, {"errors", {"boom"}}}, rt::Frame::kGeneric},
      {{{"type", "task.updated"}, {"task", {{"id", "task_x"}}}}, rt::Frame::kGeneric},
  };
  // The event is added to the failure text because a body case prints only as a number.
  for (const auto& c : cases)
    EXPECT_EQ(decode(encode_binary_frame(c.event, "")).body_case(), c.body) << c.event.dump();
}

TEST(FrameCodec, FieldDetails) {
  auto presence = decode(
      encode_binary_frame({{"type", "presence.update"}, {"memberId", "m"}, {"status", "offline"}}, ""));
  EXPECT_EQ(presence.presence_update().status(), 6u);
  // An unknown status still yields a presence body, with 0 in place of a known number, and does
  // not fall back to the generic one.
  auto unknown =
      decode(encode_binary_frame({{"type", "presence.update"}, {"memberId", "m"}, {"status", "asleep"}}, ""));
  EXPECT_EQ(unknown.presence_update().status(), 0u);

  auto read = decode(encode_binary_frame({{"type", "conversation.read"},
                                          {"conversationId", "c"},
                                          {"memberId", "m"},
                                          {"lastReadAt", nullptr},
                                          {"unread", true}},
                                         ""));
  // A null time is left out of the frame, so a reader can tell "never read" from a time of 0.
  EXPECT_FALSE(read.conversation_read().has_last_read_at());
  EXPECT_TRUE(read.conversation_read().unread());

  auto hello = decode(
      encode_binary_frame({{"type", "hello"},
                           {"subscribedConversations", {"c1", "c2"}},
                           {"rt", {{"v", 1}, {"resume", true}, {"workspaceId", "w"}, {"cursor", "10-3"}}}},
                          ""));
  EXPECT_EQ(hello.hello().subscribed_conversations_size(), 2);
  // This cursor belongs to the hello event's own rt object. It is separate from the frame cursor,
  // which is empty here.
  EXPECT_EQ(hello.hello().rt().cursor(), "10-3");

  auto generic = decode(encode_binary_frame({{"type", "goal.new"}, {"goal", {{"id", "goal_1"}}}}, "1-1"));
  // The type is repeated beside the JSON, so a reader can tell the kind of event without parsing
  // the text.
  EXPECT_EQ(generic.generic().type(), "goal.new");
  EXPECT_EQ(json::parse(generic.generic().json())["goal"]["id"], "goal_1");
}

TEST(FrameCodec, TextFramesCarryTheCursorAsUnderscoreC) {
  auto text = json::parse(encode_text_frame({{"type", "typing"}}, "3-4"));
  EXPECT_EQ(text["_c"], "3-4");
  // Without a cursor the key is absent, not present with an empty value.
  EXPECT_FALSE(json::parse(encode_text_frame({{"type", "ping"}}, "")).contains("_c"));
}
