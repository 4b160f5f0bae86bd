// Real crashes in child processes: each child sets up crash capture and dies, the parent reads the spool.
#include "shell_crash/panic_hook.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "shell_crash/crash_reporter.hpp"
#include "test_dir.hpp"

namespace shell::crash {
namespace {

namespace fs = std::filesystem;

enum class Crash { Segv, Abort, Fpe, Panic, PanicWithoutLocation };

// A real fault without undefined behaviour: a store to a page mapped without access.
void store_to_protected_page() {
  // The mapping exists but permits no access, so the store below raises SIGSEGV; volatile keeps
  // the compiler from dropping it.
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

// Runs on the child's worker thread. The two throws are caught nowhere, so they leave the thread
// function and end in std::terminate.
[[noreturn]] void crash(Crash how, const std::string& message) {
  switch (how) {
    case Crash::Segv:
      store_to_protected_page();
      break;
    case Crash::Abort:
      std::abort();
    case Crash::Fpe:
      ::raise(SIGFPE);
      break;
    case Crash::Panic:
      // LocatedError records where it was thrown, which is why the expected location names this
      // very file; the plain runtime_error below has no such place and must show "<unknown>".
      throw LocatedError(message);
    case Crash::PanicWithoutLocation:
      throw std::runtime_error(message);
  }
  // Reached only if the crash did not kill the process. Exit code 0 is the one outcome the
  // parent's status check rejects, so a survived crash fails the test.
  std::_Exit(0);
}

// Runs set-up and the crash on a thread named "worker" in a child; answers the child's wait status.
int crash_in_child(const fs::path& dir, Crash how, const std::string& message = "boom at /home/ann/x") {
  // The crash happens in a forked copy, so the test process lives on to inspect what was left on
  // disk.
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::atomic<bool> shutting_down{false};
    CrashReporter reporter(shutting_down, {});
    // The home folder given here is what turns "boom at /home/ann/x" into the "boom at ~/x"
    // expected in the record.
    reporter.setup({dir.string(), std::nullopt, std::nullopt, "/home/ann", 1});
    std::thread worker([&] {
      pthread_setname_np(pthread_self(), "worker");
      crash(how, message);
    });
    // Blocks until the worker takes the whole process down. Should it return, _Exit leaves without
    // running the test framework's exit code in the child.
    worker.join();
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Reads the spool directly rather than through a CrashReporter, whose set-up would also handle the
// marker and could add a record of its own.
std::vector<core::CrashRecord> take(const fs::path& dir) {
  return core::CrashDirectory(dir).take();
}

TEST(PanicHook, EachKindOfCrashLeavesOneRecordAndStillKillsTheProcess) {
  struct Case {
    Crash how;
    int signal;
    std::string message;
    std::string location_prefix;
  };
  // Both exceptions end in SIGABRT because std::terminate aborts. They must still leave a single
  // record carrying the exception's message, not a second one for the abort signal.
  const Case cases[] = {
      {Crash::Segv, SIGSEGV, "fatal signal SIGSEGV", "<unknown>"},
      {Crash::Abort, SIGABRT, "fatal signal SIGABRT", "<unknown>"},
      {Crash::Fpe, SIGFPE, "fatal signal SIGFPE", "<unknown>"},
      {Crash::Panic, SIGABRT, "boom at ~/x", "crash/tests/panic_hook_test.cpp:"},
      {Crash::PanicWithoutLocation, SIGABRT, "boom at ~/x", "<unknown>"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    const int status = crash_in_child(tmp.path, c.how);
    // Under the sanitizers their own handler may end the process with an exit code instead.
    EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == c.signal : WEXITSTATUS(status) != 0) << c.message;

    const auto records = take(tmp.path);
    ASSERT_EQ(records.size(), 1u) << c.message;
    EXPECT_EQ(records[0].name, "NativePanic");
    EXPECT_EQ(records[0].message, c.message);
    const std::string header = "native panic 0.1.33 (linux) thread 'worker' at " + c.location_prefix;
    EXPECT_TRUE(records[0].stack.starts_with(header)) << records[0].stack;
    // The stack text must hold a backtrace whose first frame starts its own line.
    EXPECT_NE(records[0].stack.find("\n#0 "), std::string::npos) << records[0].stack;
    // The marker stays behind: the next start finds the panic explains it.
    EXPECT_TRUE(fs::exists(tmp.path / core::kMarkerFileName));
  }
}

TEST(PanicHook, NextStartAfterACrashReportsOnlyThePanic) {
  TempDir tmp;
  // Leaves both a panic record and a marker behind. The set-up below must not turn that marker
  // into an additional UncleanExit record.
  crash_in_child(tmp.path, Crash::Segv);
  std::atomic<bool> shutting_down{false};
  std::vector<std::string> log;
  CrashReporter reporter(shutting_down, [&](std::string_view line) { log.emplace_back(line); });
  reporter.setup({tmp.path.string(), std::nullopt, std::nullopt, std::nullopt, 10});
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "previous run left a marker and a panic report: the panic explains it"),
            log.end());
  const auto records = reporter.take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["name"], "NativePanic");
  reporter.stop_heartbeat();
}

TEST(PanicHook, SpoolCapHoldsUnderACrashLoop) {
  TempDir tmp;
  std::uintmax_t largest_line = 0;
  for (int i = 0; i < 60; ++i) {
    const auto before =
        fs::exists(tmp.path / core::kSpoolFileName) ? fs::file_size(tmp.path / core::kSpoolFileName) : 0;
    // The number keeps the messages distinct and the 2000 characters of padding fill the spool
    // within 60 runs.
    crash_in_child(tmp.path, Crash::Panic, std::to_string(i) + std::string(2000, 'x'));
    const auto after = fs::file_size(tmp.path / core::kSpoolFileName);
    // Growth per run stands for the size of one record; nothing takes from the spool inside the
    // loop.
    largest_line = std::max<std::uintmax_t>(largest_line, after - before);
  }
  const auto size = fs::file_size(tmp.path / core::kSpoolFileName);
  EXPECT_GT(size, core::kSpoolAppendLimit);
  // The limit decides whether another append may start, so the last accepted record may overshoot
  // it, but by no more than its own length.
  EXPECT_LE(size, core::kSpoolAppendLimit + largest_line);
  // The spool holds more than one take hands out, so the answer stops at the cap.
  EXPECT_EQ(take(tmp.path).size(), core::kMaxTakenRecords);
}

}  // namespace
}  // namespace shell::crash
