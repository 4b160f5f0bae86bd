// Work posted to the main loop runs on the main thread, whoever posts it and whether or not the loop is
// running yet; and a start that finds the instance taken never becomes a second instance.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/platform/main_loop.hpp"
#include "shell/platform/single_instance.hpp"

namespace shell::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the default context (as gtk_main would) until `done` holds or 10 s pass.
template <typename Done>
bool pump_until(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(MainLoop, PostedTasksRunOnTheMainThreadEvenBeforeTheLoopRuns) {
  mark_main_thread();
  const auto main_id = std::this_thread::get_id();
  EXPECT_TRUE(on_main_thread());

  std::vector<std::thread::id> ran_on;
  post_to_main_loop([&] { ran_on.push_back(std::this_thread::get_id()); });
  EXPECT_TRUE(ran_on.empty()) << "posting from the main thread must queue, not run in place";

  // Nobody owns the default context here: the task must still wait for the main thread.
  bool worker_on_main = true;
  std::thread worker([&] {
    worker_on_main = on_main_thread();
    post_to_main_loop([&] { ran_on.push_back(std::this_thread::get_id()); });
  });
  worker.join();
  EXPECT_FALSE(worker_on_main);
  EXPECT_EQ(ran_on.size(), 0u) << "a task ran on the posting worker";

  ASSERT_TRUE(pump_until([&] { return ran_on.size() == 2; }));
  EXPECT_EQ(ran_on, (std::vector<std::thread::id>{main_id, main_id}));
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("brindlow-instance-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    ::chmod(dir_.c_str(), 0700);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    mark_main_thread();
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<std::string> saved_;
};

TEST_F(SingleInstance, ASecondStartHandsItsArgumentsToTheMainThreadOfTheFirst) {
  std::optional<Arguments> received;
  std::thread::id received_on;
  auto first = claim_instance({"brindlow"}, [&](Arguments arguments) {
    received = std::move(arguments);
    received_on = std::this_thread::get_id();
  });
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->owner);

  auto second = claim_instance({"brindlow", "brindlow://d/bob"}, [](Arguments) { FAIL(); });
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->handed_over);
  EXPECT_FALSE(second->refused);
  EXPECT_FALSE(second->owner);

  ASSERT_TRUE(pump_until([&] { return received.has_value(); }));
  EXPECT_EQ(*received, (Arguments{"brindlow", "brindlow://d/bob"}));
  EXPECT_EQ(received_on, std::this_thread::get_id());
}

TEST_F(SingleInstance, AStartThatCannotHandOverRefusesToBecomeASecondInstance) {
  // Another process holds the claim but never listens (hung, or still starting when we give up).
  const int lock = ::open((dir_ / "kestrune.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  auto claim = claim_instance({"brindlow", "brindlow://d/bob"}, [](Arguments) {});
  ::close(lock);
  ASSERT_TRUE(claim) << claim.error();
  EXPECT_TRUE(claim->refused);
  EXPECT_FALSE(claim->handed_over);
  EXPECT_FALSE(claim->owner);
}

}  // namespace
}  // namespace shell::platform
