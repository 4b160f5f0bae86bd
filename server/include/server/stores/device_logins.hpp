#pragma once
// Pending device-code and identity-provider sign-ins.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "server/db/database.hpp"

namespace brindlow::server {

struct DeviceLogin {
  std::string id;
  std::string kind;  // "device" or "google"
  std::string user_code;
  std::string proof;
  std::string status;  // "pending", "approved", "denied", "consumed"
  std::optional<std::string> user_id;
  std::int64_t expires_at = 0;
};

class DeviceLoginStore {
 public:
  explicit DeviceLoginStore(Database& db) : db_(db) {}
  // Returns the record and the secret device code (stored hashed).
  std::pair<DeviceLogin, std::string> create(const std::string& kind, std::int64_t ttl_ms);
  std::optional<DeviceLogin> find_by_code(const std::string& device_code);
  std::optional<DeviceLogin> find_by_user_code(const std::string& user_code);
  std::optional<DeviceLogin> find(const std::string& id);
  // Only a pending login changes; returns whether it did.
  bool decide(const std::string& id, const std::string& status, const std::optional<std::string>& user_id);
  // Approved → consumed exactly once, so one approval yields one session.
  bool consume(const std::string& id);

 private:
  Database& db_;
};

}  // namespace brindlow::server
