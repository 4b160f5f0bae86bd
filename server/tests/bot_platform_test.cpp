// The bot platform's lazily evaluated run state and the character-safe cut its replies use.
#include "server/platform/bot_platform.hpp"

#include <gtest/gtest.h>

#include "server/app/validate.hpp"

using namespace brindlow::server;

TEST(BotWorkspaceRunState, FollowsStartTimeIdleTimeAndRunMode) {
  constexpr std::int64_t kStart = 3000, kMinute = 60'000;
  struct Case {
    const char* stored;
    const char* run_mode;
    std::int64_t since, last_used, now;
    const char* expected;
  };
  const Case cases[] = {
      {"starting", "eco", 0, 0, kStart - 1, "starting"},
      {"starting", "eco", 0, 0, kStart, "running"},
      // Idle time counts from the later of the last use and the moment it was up.
      {"running", "eco", 0, 5 * kMinute, 34 * kMinute, "running"},
      {"running", "eco", 0, 5 * kMinute, 35 * kMinute, "stopped"},
      {"starting", "eco", 0, 0, kStart + 30 * kMinute - 1, "running"},
      {"starting", "eco", 0, 0, kStart + 30 * kMinute, "stopped"},
      {"running", "always_on", 0, 0, 1000 * kMinute, "running"},
      {"stopped", "always_on", 0, 0, 1, "stopped"},
  };
  for (const auto& c : cases) {
    BotWorkspace w;
    w.state = c.stored;
    w.run_mode = c.run_mode;
    w.idle_minutes = 30;
    w.state_since = c.since;
    w.last_used_at = c.last_used;
    EXPECT_EQ(run_state_at(w, c.now, kStart), c.expected) << c.stored << " " << c.run_mode << " at " << c.now;
  }
}

TEST(ReplyQuote, CutsBetweenCharacters) {
  std::string long_text = "a";
  for (int i = 0; i < 250; ++i) long_text += "\xC3\xA9";  // é, two bytes
  auto cut = shortened(long_text, 200);
  EXPECT_TRUE(valid_utf8(cut));
  EXPECT_EQ(utf8_length(cut), 200u);  // 199 characters and the mark
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(shortened("short", 200), "short");
}
