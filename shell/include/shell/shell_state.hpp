#pragma once
// The shell's managed state, created once at start and shared by every handler and command. Each item that
// changes after start-up sits behind its own mutex (see Guarded); shutting_down is an atomic flag.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "core/deeplink.hpp"
#include "shell/guarded.hpp"
#include "shell/secret_store.hpp"

namespace shell {

struct Shell {
  Shell(std::expected<core::ServerConfig, core::ConfigError> resolved, std::shared_ptr<platform::Vault> vault)
      : config(std::move(resolved)),
        secrets(std::move(vault), this->config ? this->config->account : std::string{}) {}

  std::int64_t ms_since_start() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
        .count();
  }

  const std::expected<core::ServerConfig, core::ConfigError> config;
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  SecretStore secrets;
  Guarded<core::DeepLinkGate> gate;
  Guarded<std::uint32_t> unread;
  Guarded<std::optional<std::size_t>> language_override;
  std::atomic<bool> shutting_down{false};
};

}  // namespace shell
