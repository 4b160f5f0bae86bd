/*
 * Keeps logins that are started on a device and decided elsewhere. create() issues a device code
 * for the device and a short user code for a person; decide() records the outcome while the login
 * is pending and unexpired, and consume() uses up an approval once. The status conditions inside
 * the UPDATE statements enforce this order.
 */
#include "server/stores/device_logins.hpp"

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
constexpr const char* kDeviceColumns = "id, kind, user_code, proof, status, user_id, expires_at";
DeviceLogin read_device(const Row& r) {
  return DeviceLogin{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.opt_text(5), r.integer(6)};
}
std::string user_code() {
  // Eight characters without look-alikes, grouped for reading aloud: "KXTM-4QPD".
  static constexpr char alphabet[] = "BCDFGHJKLMNPQRSTVWXZ23456789";
  auto raw = random_id("", 8);
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (i == 4) out += '-';
    // sizeof counts the closing zero byte, hence the - 1, leaving 28 characters. 'a' is 97, and 97
    // % 28 = 13 selects 'R'. The cast keeps the index from going negative where char is signed.
    out += alphabet[static_cast<unsigned char>(raw[i]) % (sizeof alphabet - 1)];
  }
  return out;
}
}  // namespace

// Only a hash of the device code is stored, so the second element of the pair is the caller's one
// chance to get the code itself.
std::pair<DeviceLogin, std::string> DeviceLoginStore::create(const std::string& kind, std::int64_t ttl_ms) {
  auto code = random_token();
  DeviceLogin d{random_id("dl_"), kind,         user_code(),      random_token(16),
                "pending",        std::nullopt, now_ms() + ttl_ms};
  db_.exec(
      "INSERT INTO device_logins (id, kind, device_code_hash, user_code, proof, status, expires_at) "
      "VALUES (?, ?, ?, ?, ?, 'pending', ?)",
      {d.id, kind, hash_secret(code), d.user_code, d.proof, d.expires_at});
  return {d, code};
}

// Like the other lookups, this also returns expired or decided logins; callers must check status
// and expires_at.
std::optional<DeviceLogin> DeviceLoginStore::find_by_code(const std::string& device_code) {
  return db_.one<DeviceLogin>(
      std::string("SELECT ") + kDeviceColumns + " FROM device_logins WHERE device_code_hash = ?",
      {hash_secret(device_code)}, read_device);
}

std::optional<DeviceLogin> DeviceLoginStore::find_by_user_code(const std::string& code) {
  return db_.one<DeviceLogin>(
      std::string("SELECT ") + kDeviceColumns + " FROM device_logins WHERE user_code = ?", {code},
      read_device);
}

std::optional<DeviceLogin> DeviceLoginStore::find(const std::string& id) {
  return db_.one<DeviceLogin>(std::string("SELECT ") + kDeviceColumns + " FROM device_logins WHERE id = ?",
                              {id}, read_device);
}

// False if the login is unknown, expired or already decided, so the first decision stands.
bool DeviceLoginStore::decide(const std::string& id, const std::string& status,
                              const std::optional<std::string>& user_id) {
  return db_.exec(
             "UPDATE device_logins SET status = ?, user_id = ? WHERE id = ? AND status = 'pending' AND "
             "expires_at > ?",
             {status, db_opt(user_id), id, now_ms()}) > 0;
}

// Of two calls for the same approved login only one changes the row and gets true.
bool DeviceLoginStore::consume(const std::string& id) {
  return db_.exec("UPDATE device_logins SET status = 'consumed' WHERE id = ? AND status = 'approved'", {id}) >
         0;
}

}  // namespace brindlow::server
