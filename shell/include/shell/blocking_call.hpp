#pragma once
// Runs one blocking call on its own short-lived thread named "blocking-call" and waits for it with a
// deadline. A call that misses the deadline is asked to stop and abandoned; its late answer is dropped.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>

namespace shell {

void name_current_thread(const char* name);

enum class CallFailure { TimedOut, NotStarted, Threw };

template <typename R>
struct CallOutcome {
  std::optional<R> value;  // set when the call answered in time
  CallFailure failure = CallFailure::TimedOut;
  std::string detail;  // what went wrong for NotStarted and Threw
};

template <typename R, typename F>
CallOutcome<R> call_with_deadline(F op, std::chrono::milliseconds deadline) {
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<R> value;
    std::optional<std::string> thrown;
    std::stop_source stop;
  };
  auto state = std::make_shared<State>();
  try {
    std::thread([state, op = std::move(op)]() mutable {
      name_current_thread("blocking-call");
      std::optional<R> value;
      std::optional<std::string> thrown;
      try {
        value.emplace(op(state->stop.get_token()));
      } catch (const std::exception& e) {
        thrown = e.what();
      } catch (...) {
        thrown = "unknown failure";
      }
      std::lock_guard lock(state->mutex);
      state->value = std::move(value);
      state->thrown = std::move(thrown);
      state->done.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return {std::nullopt, CallFailure::NotStarted, e.what()};
  }
  std::unique_lock lock(state->mutex);
  if (!state->done.wait_for(lock, deadline,
                            [&] { return state->value.has_value() || state->thrown.has_value(); })) {
    state->stop.request_stop();
    return {std::nullopt, CallFailure::TimedOut, {}};
  }
  if (state->thrown) return {std::nullopt, CallFailure::Threw, *state->thrown};
  return {std::move(state->value), CallFailure::TimedOut, {}};
}

}  // namespace shell
