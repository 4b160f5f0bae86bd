// The worker pool for password hashing: bounded, and every queued job runs before it stops.
#include "server/app/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using brindlow::server::WorkerPool;

TEST(WorkerPool, RefusesWorkBeyondItsQueueAndRunsEverythingItTook) {
  std::atomic<int> done{0};
  std::promise<void> release;
  auto gate = release.get_future().share();
  {
    WorkerPool pool(1, 2);
    std::promise<void> started;
    // The one thread blocks on the gate, so further jobs wait in the queue.
    ASSERT_TRUE(pool.try_submit([&, gate] {
      started.set_value();
      gate.wait();
      ++done;
    }));
    started.get_future().wait();
    EXPECT_TRUE(pool.try_submit([&] { ++done; }));
    EXPECT_TRUE(pool.try_submit([&] { throw std::runtime_error("a failing job does not stop the pool"); }));
    EXPECT_FALSE(pool.try_submit([&] { ++done; }));  // the queue holds two
    release.set_value();
  }
  EXPECT_EQ(done.load(), 2);
}
