// What a realtime client sends: every malformed frame is a protocol error, never an exception.
#include "server/transport/client_frames.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brindlow::server;

namespace {

// Lets a test show that a refusal came from the frame or the bound and not from the right to view.
auto allow_all = [](const std::string&) { return true; };

TEST(ClientFrames, MalformedFramesAreProtocolErrors) {
  const char* cases[] = {
      R"({"type":1})",
      R"({"type":null})",
      R"({"type":[]})",
      R"({"type":{}})",
      R"({"type":true})",
      R"({})",
      R"([])",
      R"("subscribe")",
      "not json",
      "",
      R"({"type":"subscribe"})",
      R"({"type":"subscribe","conversationId":7})",
      R"({"type":"subscribe","conversationId":null})",
      R"({"type":"subscribe","conversationId":["c_1"]})",
      R"({"type":"subscribe","conversationId":""})",
  };
  // The set is new for each frame, so a subscription wrongly added by one cannot be blamed on
  // another. The assignment sits inside the no-throw check, which lets the loop go on to the
  // remaining frames even if one throws.
  for (const char* text : cases) {
    std::set<std::string> subs;
    ClientFrameOutcome outcome{};
    EXPECT_NO_THROW(outcome = apply_client_frame(text, subs, allow_all)) << text;
    EXPECT_EQ(outcome, ClientFrameOutcome::ProtocolError) << text;
    EXPECT_TRUE(subs.empty()) << text;
  }
  std::set<std::string> subs;
  // This frame is well formed and names a string id, so the 65 characters alone make it a protocol
  // error.
  auto too_long = R"({"type":"subscribe","conversationId":")" + std::string(65, 'c') + "\"}";
  EXPECT_EQ(apply_client_frame(too_long, subs, allow_all), ClientFrameOutcome::ProtocolError);
}

// A refusal here is Ignored, not ProtocolError: the frame is valid, but it changes nothing.
TEST(ClientFrames, SubscriptionsNeedTheRightToViewAndAreBounded) {
  std::set<std::string> subs;
  auto only_mine = [](const std::string& id) { return id == "c_mine"; };
  EXPECT_EQ(apply_client_frame(R"({"type":"subscribe","conversationId":"c_theirs"})", subs, only_mine),
            ClientFrameOutcome::Ignored);
  EXPECT_EQ(apply_client_frame(R"({"type":"subscribe","conversationId":"c_mine"})", subs, only_mine),
            ClientFrameOutcome::Subscribed);
  // Repeating a subscription is not reported as Subscribed again, so a caller can tell a new one
  // from a duplicate.
  EXPECT_EQ(apply_client_frame(R"({"type":"subscribe","conversationId":"c_mine"})", subs, only_mine),
            ClientFrameOutcome::Ignored);
  EXPECT_EQ(subs, std::set<std::string>{"c_mine"});
  // A type this server does not know is left alone, so newer clients keep their connection.
  EXPECT_EQ(apply_client_frame(R"({"type":"typing.start","x":[1]})", subs, only_mine),
            ClientFrameOutcome::Ignored);

  // The set is filled by hand to exactly the maximum. With every view allowed and the id not yet
  // present, only the bound can turn the next one away.
  std::set<std::string> full;
  for (std::size_t i = 0; i < kMaxSubscriptions; ++i) full.insert("c_" + std::to_string(i));
  EXPECT_EQ(apply_client_frame(R"({"type":"subscribe","conversationId":"c_more"})", full, allow_all),
            ClientFrameOutcome::Ignored);
  EXPECT_EQ(full.size(), kMaxSubscriptions);
}

TEST(ClientFrames, OnlyTheViewCheckMayThrow) {
  std::set<std::string> subs;
  // Stands for a view check whose lookup fails. The exception must reach the caller, since
  // treating it as a refusal would hide the failure.
  auto failing = [](const std::string&) -> bool { throw std::runtime_error("database gone"); };
  EXPECT_THROW(apply_client_frame(R"({"type":"subscribe","conversationId":"c_1"})", subs, failing),
               std::runtime_error);
  // A type that is not a string is rejected before the view check is called, so the failing check
  // does not throw here.
  EXPECT_EQ(apply_client_frame(R"({"type":5})", subs, failing), ClientFrameOutcome::ProtocolError);
}

}  // namespace
