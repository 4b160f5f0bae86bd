#pragma once
// The keeper of the web client's session secret: the OS vault entry (service, "session@" + origin), with an
// in-memory copy that serves the rest of the run once the vault has failed.
#include <atomic>
#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/guarded.hpp"
#include "shell/platform/vault.hpp"

namespace shell {

inline constexpr std::size_t kMaxSecretBytes = 4096;

class SecretStore {
 public:
  // An empty account (no valid server configuration) refuses quietly: get answers null, set and delete
  // succeed without storing anything.
  SecretStore(std::shared_ptr<platform::Vault> vault, std::string account,
              std::chrono::milliseconds timeout = std::chrono::seconds(10));

  std::expected<std::optional<std::string>, std::string> get();
  std::expected<void, std::string> set(const std::string& value);
  std::expected<void, std::string> erase();

  // True exactly once per run: the first time it is asked after the vault went down. The caller then logs
  // the keychain line and emits the page's notice.
  bool take_down_notice();
  bool vault_down() const { return vault_down_.load(); }

 private:
  // Runs one vault operation with the deadline; nullopt when the vault failed (it is then marked down).
  template <typename R, typename F>
  std::optional<R> vault_call(F op);

  std::shared_ptr<platform::Vault> vault_;
  std::string account_;
  std::chrono::milliseconds timeout_;
  Guarded<std::map<std::string, std::string>> memory_;
  std::atomic<bool> vault_down_{false};
  std::atomic<bool> down_notified_{false};
};

}  // namespace shell
