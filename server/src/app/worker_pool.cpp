/*
 * Runs submitted jobs on a fixed set of threads that share one bounded queue. The mutex guards the
 * queue and the stop flag; a full or stopping pool refuses a job instead of making the caller
 * wait.
 */
#include "server/app/worker_pool.hpp"

#include <iostream>

#include "server/http/log_text.hpp"

namespace brindlow::server {

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_queued) : max_queued_(max_queued) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

bool WorkerPool::try_submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= max_queued_) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Reached with an empty queue only when stopping, so jobs already accepted still run before
      // the destructor's join returns.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      // Runs outside the lock, so that other threads can take or submit jobs meanwhile.
      job();
    } catch (const std::exception& e) {
      // A job answers its own errors; one escaping here must not end the process.
      std::cerr << "[server] background job failed: " << log_safe(e.what()) << '\n';
    }
  }
}

}  // namespace brindlow::server
