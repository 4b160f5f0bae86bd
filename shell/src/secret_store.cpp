/*
 * Keeps an account's secret in the OS vault and in an in-memory map. Vault access goes through
 * vault_call, whose first failure sets vault_down_; nothing here clears it, so later calls skip
 * the vault. set and erase change memory before they try the vault, so get's fallback sees their
 * effect even when the vault fails. With an empty account, get finds nothing, while erase and a
 * valid set succeed without storing.
 */
#include "shell/secret_store.hpp"

#include <pthread.h>

#include <utility>
#include <variant>

#include "shell/blocking_call.hpp"

namespace shell {

void name_current_thread(const char* name) {
  pthread_setname_np(pthread_self(), name);
}

SecretStore::SecretStore(std::shared_ptr<platform::Vault> vault, std::string account,
                         std::chrono::milliseconds timeout)
    : vault_(std::move(vault)), account_(std::move(account)), timeout_(timeout) {}

template <typename R, typename F>
std::optional<R> SecretStore::vault_call(F op) {
  auto outcome = call_with_deadline<std::expected<R, std::string>>(std::move(op), timeout_);
  if (!outcome.value || !outcome.value->has_value()) {
    // A timeout, an error answer and a call that could not run all mean the same to the page: from now on
    // the session lives in memory.
    vault_down_.store(true);
    return std::nullopt;
  }
  return std::move(**outcome.value);
}

std::expected<std::optional<std::string>, std::string> SecretStore::get() {
  if (account_.empty()) return std::optional<std::string>{};
  if (!vault_down_.load()) {
    // Two layers come back: an empty outer optional means the vault failed and memory answers,
    // while an empty inner one is the vault's own answer and is returned as it is.
    auto found = vault_call<std::optional<std::string>>(
        [vault = vault_, account = account_](std::stop_token stop) { return vault->read(account, stop); });
    if (found) return std::move(*found);
  }
  return memory_.with([&](auto& memory) -> std::optional<std::string> {
    auto it = memory.find(account_);
    if (it == memory.end()) return std::nullopt;
    return it->second;
  });
}

std::expected<void, std::string> SecretStore::set(const std::string& value) {
  if (value.empty()) return std::unexpected("secret: empty");
  if (value.size() > kMaxSecretBytes) return std::unexpected("secret: too long");
  // The OS vault stores C strings: a NUL would silently cut the secret short there.
  if (value.find('\0') != std::string::npos) return std::unexpected("secret: contains NUL");
  if (account_.empty()) return {};
  memory_.with([&](auto& memory) { memory[account_] = value; });
  if (!vault_down_.load()) {
    // vault_call wraps its result in std::optional, which cannot hold void, so std::monostate
    // stands for plain success. A failed write is not reported: the value is already in memory.
    vault_call<std::monostate>([vault = vault_, account = account_, value](std::stop_token stop) {
      auto written = vault->write(account, value, stop);
      return written ? std::expected<std::monostate, std::string>{} : std::unexpected(written.error());
    });
  }
  return {};
}

std::expected<void, std::string> SecretStore::erase() {
  if (account_.empty()) return {};
  memory_.with([&](auto& memory) { memory.erase(account_); });
  if (!vault_down_.load()) {
    vault_call<std::monostate>([vault = vault_, account = account_](std::stop_token stop) {
      auto erased = vault->erase(account, stop);
      return erased ? std::expected<std::monostate, std::string>{} : std::unexpected(erased.error());
    });
  }
  return {};
}

bool SecretStore::take_down_notice() {
  // The && keeps a call made before any failure from using up the single notice; after a failure,
  // exchange lets one caller see true.
  return vault_down_.load() && !down_notified_.exchange(true);
}

}  // namespace shell
