#pragma once
// The process-wide native panic hook. A panic in this program is an uncaught C++ exception (the terminate
// handler) or a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). Either appends one record to
// panic.spool and then lets the previous handler or the default action run, so the process still dies the
// usual way (core dump, exit status). What the signal path guarantees is stated in panic_hook.cpp.

#include <expected>
#include <filesystem>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/crash.hpp"

namespace shell::crash {

struct PanicHookConfig {
  std::filesystem::path directory;
  std::string version;
  std::string platform;
  std::optional<std::string> home;  // for redaction in the exception path
};

// An error that carries where it was raised. When one escapes to the terminate handler, its position
// becomes the record's location (C++ exceptions have none otherwise).
class LocatedError : public std::runtime_error {
 public:
  explicit LocatedError(const std::string& message,
                        std::source_location where = std::source_location::current())
      : std::runtime_error(message), where_(where) {}
  const std::source_location& where() const noexcept { return where_; }

 private:
  std::source_location where_;
};

// Installs the handlers once per process; a later call only points the hook at its new directory. On
// failure reports why (the hook then keeps its previous directory, or stays absent).
std::expected<void, std::string> install_panic_hook(const PanicHookConfig& config);

}  // namespace shell::crash
