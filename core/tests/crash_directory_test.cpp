/*
 * Exercises the crash directory against real files: panic records appended to a spool, the take
 * that drains it, and the marker that reveals an unclean previous run. Each test gets its own
 * temporary folder, and nearly every call goes through a newly built CrashDirectory, so what
 * carries over between steps is what lies on disk. Log lines are collected in the fixture, where
 * tests check the latest one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "core/crash.hpp"

namespace core {
namespace {

namespace fs = std::filesystem;

class CrashDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps parallel runs apart. Clearing the path first covers leftovers from a
    // run that never reached TearDown.
    dir_ = fs::temp_directory_path() / ("brindlow-crash-" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  CrashDirectory crash() {
    // The callback captures the fixture, so the object must not outlive it. Neither "nested" nor
    // "crash" exists at first, so the code under test has to create both levels.
    return CrashDirectory(dir_ / "nested" / "crash",
                          [this](std::string_view line) { log_.emplace_back(line); });
  }
  fs::path file(std::string_view name) { return dir_ / "nested" / "crash" / name; }
  void write(std::string_view name, std::string_view content) {
    fs::create_directories(file(name).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the next step reads it.
    std::ofstream(file(name), std::ios::binary) << content;
  }

  static SpoolRecord panic(std::string message) {
    // The 7 comes back as the record's time, and "frame" as the last line of its stack.
    return SpoolRecord{7, "0.1.33", "linux", "main", "a.cpp:1:1", std::move(message), "frame"};
  }

  fs::path dir_;
  std::vector<std::string> log_;
};

TEST_F(CrashDirectoryTest, AppendCreatesTheDirectoryAndTakeDrainsIt) {
  ASSERT_TRUE(crash().append(panic("boom")));
  const auto records = crash().take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (CrashRecord{"NativePanic", "boom",
                                     "native panic 0.1.33 (linux) thread 'main' at a.cpp:1:1\nframe", 7}));
  EXPECT_EQ(log_.back(), "native panic reports handed to the page: 1");
  EXPECT_FALSE(fs::exists(file(kSpoolFileName)));
  // A second take finds nothing but still logs its count, 0.
  EXPECT_TRUE(crash().take().empty());
  EXPECT_EQ(log_.back(), "native panic reports handed to the page: 0");
}

TEST_F(CrashDirectoryTest, SevenRecordsGiveTheNewestFive) {
  // Of p1 to p7 the two oldest are dropped, leaving p3 to p7 with the oldest first.
  for (int i = 1; i <= 7; ++i) ASSERT_TRUE(crash().append(panic("p" + std::to_string(i))));
  const auto records = crash().take();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records.front().message, "p3");
  EXPECT_EQ(records.back().message, "p7");
}

TEST_F(CrashDirectoryTest, RecordsLeftByAnInterruptedTakeComeFirstInTheNextTake) {
  ASSERT_TRUE(crash().append(panic("p1")));
  ASSERT_TRUE(crash().append(panic("p2")));
  // A take that moved the spool aside and then died.
  fs::rename(file(kSpoolFileName), file(std::string(kSpoolFileName) + ".taking"));
  // The rename took the spool away, so this append starts a new one. p1 and p2 now lie in a
  // different file from p3, and the expected order shows that the moved file is read first.
  ASSERT_TRUE(crash().append(panic("p3")));

  std::vector<std::string> messages;
  for (const auto& record : crash().take()) messages.push_back(record.message);
  EXPECT_EQ(messages, (std::vector<std::string>{"p1", "p2", "p3"}));
  EXPECT_FALSE(fs::exists(file(std::string(kSpoolFileName) + ".taking")));
  EXPECT_FALSE(fs::exists(file(kSpoolFileName)));
}

TEST_F(CrashDirectoryTest, SpoolStopsGrowingPastTheAppendCap) {
  // A crash loop: appends keep succeeding, but the file never grows much past 64 KiB.
  const SpoolRecord big = panic(std::string(1000, 'x'));
  // 200 records of over 1000 bytes each would exceed 200,000 bytes, far past the cap. append still
  // reports success once it has stopped writing.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(crash().append(big));
  const auto size = fs::file_size(file(kSpoolFileName));
  EXPECT_GT(size, kSpoolAppendLimit);
  // The file may pass the limit by about one record, but no more.
  EXPECT_LT(size, kSpoolAppendLimit + format_spool_line(big).size() + 1);
}

TEST_F(CrashDirectoryTest, OversizedSpoolIsDiscardedUnread) {
  std::string content;
  // The file is built from properly formatted records, so its size is the only reason for the
  // empty result below.
  while (content.size() <= kSpoolTakeLimit)
    content += format_spool_line(panic("p" + std::to_string(content.size())));
  write(kSpoolFileName, content);
  EXPECT_TRUE(crash().take().empty());
  EXPECT_FALSE(fs::exists(file(kSpoolFileName)));
}

TEST_F(CrashDirectoryTest, MarkerIsWrittenThroughTheTempFileAndRemovedTwiceSafely) {
  ASSERT_TRUE(crash().write_marker({1, 2, "0.1.33", "linux"}));
  EXPECT_FALSE(fs::exists(file(kMarkerTempFileName)));
  std::ifstream in(file(kMarkerFileName));
  std::string line;
  std::getline(in, line);
  // The line is pinned in full, including the tabs and the closing dot.
  EXPECT_EQ(line, "m1\t1\t2\t0.1.33\tlinux\t.");
  crash().remove_marker();
  // The second call finds no marker and must pass quietly.
  crash().remove_marker();
  EXPECT_FALSE(fs::exists(file(kMarkerFileName)));
}

TEST_F(CrashDirectoryTest, PreviousRunMarkerBecomesOneUncleanExitRecord) {
  EXPECT_EQ(crash().check_previous_run(100'000), PreviousRun::NoMarker);
  ASSERT_TRUE(crash().write_marker({10'000, 70'000, "0.1.32", "linux"}));
  EXPECT_EQ(crash().check_previous_run(100'000), PreviousRun::Recorded);
  EXPECT_EQ(log_.back(), "previous run ended without a clean shutdown: recorded for the next report");
  const auto records = crash().take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "UncleanExit");
  EXPECT_EQ(records[0].message, "the previous run of 0.1.32 ended without a clean shutdown");
  // The run lasted 70,000 - 10,000 ms, or 60 s, and was last alive 100,000 - 70,000 ms, or 30 s,
  // before this start.
  EXPECT_EQ(records[0].stack,
            "native unclean exit 0.1.32 (linux)\nran about 60s; last alive about 30s before this start");
  EXPECT_EQ(records[0].at_ms, 100'000u);
}

TEST_F(CrashDirectoryTest, PanicExplainsTheMarkerAndCorruptMarkersAreIgnored) {
  ASSERT_TRUE(crash().write_marker({1, 2, "v", "p"}));
  ASSERT_TRUE(crash().append(panic("boom")));
  EXPECT_EQ(crash().check_previous_run(5), PreviousRun::ExplainedByPanic);
  EXPECT_EQ(log_.back(), "previous run left a marker and a panic report: the panic explains it");
  // Just the panic itself: no unclean-exit record is added beside it.
  EXPECT_EQ(crash().take().size(), 1u);

  write(kMarkerFileName, "m1\tnot-a-number\t2\tv\tp\t.\n");
  // A marker that does not parse counts as no marker, and nothing is written to the spool.
  EXPECT_EQ(crash().check_previous_run(5), PreviousRun::NoMarker);
  EXPECT_FALSE(fs::exists(file(kSpoolFileName)));
}

TEST_F(CrashDirectoryTest, UnwritableDirectoryReportsTheFailure) {
  // "blocker" is a regular file, so no directory can be made beneath it. Unlike a permission bit,
  // this also fails for a privileged user.
  write("blocker", "x");
  CrashDirectory blocked(file("blocker") / "crash",
                         [this](std::string_view line) { log_.emplace_back(line); });
  EXPECT_FALSE(blocked.append(panic("boom")));
  EXPECT_FALSE(blocked.write_marker({1, 2, "v", "p"}));
  // An unreachable directory gives an empty list rather than an exception.
  EXPECT_TRUE(blocked.take().empty());
}

}  // namespace
}  // namespace core
