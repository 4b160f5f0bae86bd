/*
 * Covers the path from raw crash details to the record that is sent. Text is cleaned of control
 * characters, the user's home directory and name are replaced, and long values are shortened.
 * Panic records and unclean-exit records are built from those steps and then turned into a common
 * wire form with a name, message, stack and time. Most expectations compare whole strings, so
 * wording and separators are part of what is fixed here.
 */
#include <gtest/gtest.h>

#include "core/crash.hpp"

namespace core {
namespace {

TEST(CrashRedact, HomeDirectoryAndUserSegments) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> home;
    std::string_view expected;
  };
  // A given home directory becomes ~, and otherwise the segment after a users or home directory
  // becomes <user>, whatever the letter case. After backslashes a name may contain spaces, so Home
  // Owner goes as a whole; after forward slashes it ends at the space, so " anna" stays. In
  // /home/ann.x the home does not match because the name goes on after ann, and the fallback then
  // replaces all of ann.x.
  const Case cases[] = {
      {"bad path C:\\Users\\Home Owner\\AppData\\x.txt", "C:\\Users\\Home Owner",
       "bad path ~\\AppData\\x.txt"},
      {"bad path C:\\Users\\Home Owner\\AppData\\x.txt", std::nullopt,
       "bad path C:\\Users\\<user>\\AppData\\x.txt"},
      {"at /home/someone/src/main.cpp", std::nullopt, "at /home/<user>/src/main.cpp"},
      {"x/home/someone", std::nullopt, "x/home/someone"},
      {"/HOME/Ann", std::nullopt, "/HOME/<user>"},
      {"(/Users/ann), '/home/bob'", std::nullopt, "(/Users/<user>), '/home/<user>'"},
      {"/home/ann anna", std::nullopt, "/home/<user> anna"},
      {"/home//x", std::nullopt, "/home//x"},
      {"/home/<user>/x", std::nullopt, "/home/<user>/x"},
      {"/home/ann/home/bob", std::nullopt, "/home/<user>/home/<user>"},
      {"\\users\\a b\"c", std::nullopt, "\\users\\<user>\"c"},
      // The home must end at a name boundary, so /home/ann does not eat the start of /home/anna.
      {"/home/ann/x /home/anna/y", "/home/ann", "~/x /home/<user>/y"},
      {"/home/ann.x", "/home/ann", "/home/<user>"},
      {"/home/ann\u00E9", "/home/ann", "/home/<user>"},
      // Homes too short or without a separator are not used.
      {"C:/x", "C:", "C:/x"},
      {"/a/b", "/a", "/a/b"},
      {"ann wrote", "ann", "ann wrote"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact(c.text, c.home), c.expected) << c.text;
}

TEST(CrashHome, FirstNonBlankOfUserprofileThenHome) {
  EXPECT_EQ(home_for_redaction("C:\\Users\\a", "/home/a"), "C:\\Users\\a");
  // A value made only of spaces counts as blank and falls through to the next one.
  EXPECT_EQ(home_for_redaction("  ", "/home/a"), "/home/a");
  EXPECT_EQ(home_for_redaction(std::nullopt, " "), std::nullopt);
}

TEST(CrashClean, ControlsTabsAndLineBreaks) {
  // CR LF becomes one line break, the tab a space, and the two control characters vanish. The
  // literal is split before d because d is a hex digit and would otherwise extend the \x85 escape.
  EXPECT_EQ(clean_crash_text("a\tb\r\nc\x01\xC2\x85"
                             "d",
                             LineBreaks::Keep),
            "a b\ncd");
  EXPECT_EQ(clean_crash_text("a\tb\r\nc", LineBreaks::ToSpace), "a b c");
  // The limit includes the ellipsis, so 4 leaves three characters of text; a text of exactly 4 is
  // untouched.
  EXPECT_EQ(shorten("abcdef", 4), "abc\u2026");
  EXPECT_EQ(shorten("abcd", 4), "abcd");
  // Lengths are counted in characters: each of these letters takes two bytes.
  EXPECT_EQ(shorten("\u00E9\u00E9\u00E9\u00E9\u00E9", 3), "\u00E9\u00E9\u2026");
}

TEST(CrashLocation, RedactedThenCutToTheLastThreeParts) {
  EXPECT_EQ(panic_location("C:\\Users\\someone\\build\\src\\core\\src\\crash.cpp", 10, 5, std::nullopt),
            "core/src/crash.cpp:10:5");
  // The user name has to be replaced before the cut, because the cut drops the leading slash of
  // the home path.
  EXPECT_EQ(panic_location("/home/someone/x.cpp", 1, 2, std::nullopt), "home/<user>/x.cpp:1:2");
  // Empty parts between doubled slashes do not count towards the three.
  EXPECT_EQ(panic_location("//a//b", 3, 4, std::nullopt), "a/b:3:4");
  EXPECT_EQ(panic_location("", 0, 0, std::nullopt), ":0:0");
}

TEST(CrashRecords, PanicRecordIsCleanedRedactedAndCapped) {
  PanicInfo panic;
  panic.version = "0.1.33";
  panic.platform = "linux";
  panic.position = SourcePosition{"/home/dev/src/shell/main.cpp", 42, 7};
  // The message is longer than its limit of 1000 characters even after the home path has shrunk to
  // ~.
  const std::string message = "open /home/dev/secret\tfailed\nsecond line " + std::string(1100, 'm');
  panic.message = message;
  const std::string stack = std::string(7000, 's');
  panic.stack = stack;
  panic.at_ms = 1234;
  const SpoolRecord record = make_panic_record(panic, "/home/dev");
  EXPECT_EQ(record.thread, "<unnamed>");
  EXPECT_EQ(record.location, "src/shell/main.cpp:42:7");
  EXPECT_TRUE(record.message.starts_with("open ~/secret failed\nsecond line mmm")) << record.message;
  // 999 one-byte characters plus the ellipsis, which is three bytes in UTF-8, make 1002 bytes for
  // 1000 characters.
  EXPECT_EQ(record.message.size(), 999 + 3u);
  EXPECT_EQ(record.stack, std::string(5999, 's') + "\u2026");

  // With no message, position or stack set, the record gets placeholders instead of failing. The
  // tab in the thread name becomes a space.
  PanicInfo bare;
  bare.version = "v";
  bare.platform = "p";
  bare.thread_name = std::string_view("worker\tone");
  const SpoolRecord minimal = make_panic_record(bare, std::nullopt);
  EXPECT_EQ(minimal.thread, "worker one");
  EXPECT_EQ(minimal.location, "<unknown>");
  EXPECT_EQ(minimal.message, "<non-string panic payload>");
}

TEST(CrashRecords, UncleanExitRecordInWholeSeconds) {
  const RunMarker previous{10'000, 75'999, "0.1.33", "linux"};
  // Seconds are rounded down: 75,999 - 10,000 = 65,999 ms gives 65 s, and 200,500 - 75,999 =
  // 124,501 ms gives 124 s.
  const SpoolRecord record = make_unclean_exit_record(previous, 200'500);
  EXPECT_EQ(record.location, "unclean-exit");
  EXPECT_EQ(record.thread, "<none>");
  EXPECT_EQ(record.message, "the previous run of 0.1.33 ended without a clean shutdown");
  EXPECT_EQ(record.stack, "ran about 65s; last alive about 124s before this start");
  EXPECT_EQ(record.at_ms, 200'500u);
  // A clock that went backwards yields zeros, not wrapped numbers.
  EXPECT_EQ(make_unclean_exit_record({9'000, 5'000, "v", "p"}, 1'000).stack,
            "ran about 0s; last alive about 0s before this start");

  // The wire stack starts with a header line holding the version and platform, followed by the
  // record's own stack.
  const CrashRecord wire = to_crash_record(record);
  EXPECT_EQ(wire.name, "UncleanExit");
  EXPECT_EQ(wire.stack,
            "native unclean exit 0.1.33 (linux)\nran about 65s; last alive about 124s before this start");
  EXPECT_EQ(
      to_json(wire).dump(),
      R"({"name":"UncleanExit","message":"the previous run of 0.1.33 ended without a clean shutdown",)"
      R"("stack":"native unclean exit 0.1.33 (linux)\nran about 65s; last alive about 124s before this start",)"
      R"("atMs":200500})");
}

TEST(CrashRecords, PanicWireFormHeader) {
  const SpoolRecord panic{5, "0.1.33", "linux", "main", "src/a.cpp:1:2", "boom", ""};
  const CrashRecord wire = to_crash_record(panic);
  EXPECT_EQ(wire.name, "NativePanic");
  // An empty stack leaves just the header, with no trailing line break. Thread and location appear
  // here because the wire form has no separate fields for them.
  EXPECT_EQ(wire.stack, "native panic 0.1.33 (linux) thread 'main' at src/a.cpp:1:2");
}

}  // namespace
}  // namespace core
