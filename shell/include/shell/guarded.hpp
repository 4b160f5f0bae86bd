#pragma once
#include <mutex>
#include <utility>

namespace shell {

// One item of shared state behind its own mutex. Access goes through with(), which holds the lock only
// for the duration of the callable; the callable must not take another Guarded item, emit an event or
// call the OS, so no two locks are ever held at once.
template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  template <typename F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace shell
