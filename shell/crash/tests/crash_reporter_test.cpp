/*
 * Drives CrashReporter inside the test process against real temporary folders, through directory
 * choice, set-up, taking records, clean shutdown and the heartbeat. The marker file is read back
 * from disk, since its presence at the next start is what reveals a run that did not shut down
 * cleanly. Start times are passed in as fixed numbers, so ages can be checked exactly, while
 * heartbeat effects are polled for because they come from another thread.
 */
#include "shell_crash/crash_reporter.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "test_dir.hpp"

namespace shell::crash {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<core::RunMarker> read_marker(const fs::path& dir) {
  std::ifstream in(dir / core::kMarkerFileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return core::parse_marker(content.str());
}

// Tries up to 300 times with 10 ms between, so about 3 seconds at worst. A slow machine gets time,
// and a passing check returns at once.
template <class Probe>
bool eventually(Probe probe) {
  for (int i = 0; i < 300; ++i) {
    if (probe()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(ChooseCrashDir, OverrideThenAppDataElseOff) {
  EXPECT_EQ(choose_crash_dir(std::string("/x/crash dir"), fs::path("/data")).value(),
            fs::path("/x/crash dir"));
  // An empty override counts as not given and falls back to the app data folder.
  EXPECT_EQ(choose_crash_dir(std::string(""), fs::path("/data")).value(), fs::path("/data/crash"));
  EXPECT_EQ(choose_crash_dir(std::nullopt, fs::path("/data")).value(), fs::path("/data/crash"));
  EXPECT_FALSE(choose_crash_dir(std::nullopt, std::nullopt));
}

TEST(CrashReporter, ReportsOffWithoutADirectory) {
  std::atomic<bool> shutting_down{false};
  std::vector<std::string> log;
  CrashReporter reporter(shutting_down, [&](std::string_view line) { log.emplace_back(line); });
  reporter.setup({std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1000});
  EXPECT_TRUE(reporter.reports_off());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("native panic reports off: no app data directory (")) << log[0];
  EXPECT_EQ(reporter.take(), nlohmann::ordered_json::array());
  // Shutdown must still set the shared flag when there is no marker to remove.
  reporter.mark_clean_shutdown();
  EXPECT_TRUE(shutting_down.load());
}

TEST(CrashReporter, PreviousRunMarkerBecomesAnUncleanExitAndANewMarkerIsWritten) {
  TempDir tmp;
  const fs::path dir = tmp.path / "data" / "crash";
  // The record's ages come from these times: 1'090'000 - 1'000'000 is 90 s of running, and the
  // start below at 1'100'000 comes 10 s after the last sign of life.
  ASSERT_TRUE(core::CrashDirectory(dir).write_marker({1'000'000, 1'090'000, "0.1.32", "linux"}));

  std::atomic<bool> shutting_down{false};
  std::vector<std::string> log;
  CrashReporter reporter(shutting_down, [&](std::string_view line) { log.emplace_back(line); });
  reporter.setup({std::nullopt, tmp.path / "data", std::nullopt, "/home/ann", 1'100'000});
  EXPECT_FALSE(reporter.reports_off());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "previous run ended without a clean shutdown: recorded for the next report"),
            log.end());
  EXPECT_EQ(read_marker(dir), (core::RunMarker{1'100'000, 1'100'000, "0.1.33", "linux"}));

  const auto records = reporter.take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["name"], "UncleanExit");
  EXPECT_EQ(records[0]["stack"],
            "native unclean exit 0.1.32 (linux)\nran about 90s; last alive about 10s before this start");
  // Taking empties the spool, so a second call finds nothing.
  EXPECT_EQ(reporter.take(), nlohmann::ordered_json::array());

  reporter.mark_clean_shutdown();
  // A repeated call must do no harm once the marker is gone.
  reporter.mark_clean_shutdown();
  EXPECT_FALSE(fs::exists(dir / core::kMarkerFileName));
}

TEST(CrashReporter, HeartbeatRefreshesTheMarkerExceptWhileShuttingDown) {
  // Declared before the reporter, so the folder is removed only after the reporter is destroyed.
  TempDir tmp;
  std::atomic<bool> shutting_down{false};
  CrashReporter reporter(shutting_down, {}, 20ms);
  reporter.setup({tmp.path.string(), std::nullopt, std::nullopt, std::nullopt, 5'000});
  // The heartbeat keeps the start time and moves last-alive to the wall clock.
  ASSERT_TRUE(eventually([&] {
    auto marker = read_marker(tmp.path);
    return marker && marker->start_ms == 5'000 && marker->last_alive_ms > 5'000;
  }));

  reporter.mark_clean_shutdown();
  // Five 20 ms intervals, long enough for a heartbeat that ignored the shutdown to bring the
  // marker back.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(tmp.path / core::kMarkerFileName));

  // A failed update install resumes the heartbeat, which writes the marker again.
  reporter.resume_after_failed_install();
  EXPECT_TRUE(eventually([&] { return read_marker(tmp.path).has_value(); }));
  reporter.stop_heartbeat();
}

}  // namespace
}  // namespace shell::crash
