#pragma once
// The OS credential vault: one entry per (service, account) holding a text secret.
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace shell::platform {

class Vault {
 public:
  virtual ~Vault() = default;
  // Blocking calls, made on a short-lived thread. A stop request abandons the call: the implementation
  // cancels the OS request so that a hung vault does not keep it alive.
  virtual std::expected<std::optional<std::string>, std::string> read(std::string_view account,
                                                                      std::stop_token stop) = 0;
  virtual std::expected<void, std::string> write(std::string_view account, std::string_view secret,
                                                 std::stop_token stop) = 0;
  // A missing entry is a success.
  virtual std::expected<void, std::string> erase(std::string_view account, std::stop_token stop) = 0;
};

std::shared_ptr<Vault> make_os_vault(std::string_view service);

}  // namespace shell::platform
