/*
 * Keeps a bounded log of telemetry rows for each kind: adding a row also trims that kind, in one
 * transaction.
 */
#include "server/stores/telemetry.hpp"

#include "server/util/time.hpp"

namespace brindlow::server {

void TelemetryStore::add(const std::string& kind, const std::string& body_json) {
  auto tx = db_.transaction();
  db_.exec("INSERT INTO telemetry (kind, received_at, body_json) VALUES (?, ?, ?)",
           {kind, now_ms(), body_json});
  // The highest ids count as newest: with a capacity of 3, a fourth row evicts the lowest id.
  db_.exec(
      "DELETE FROM telemetry WHERE kind = ? AND id NOT IN "
      "(SELECT id FROM telemetry WHERE kind = ? ORDER BY id DESC LIMIT ?)",
      {kind, kind, static_cast<std::int64_t>(capacity_)});
  tx.commit();
}

std::int64_t TelemetryStore::count(const std::string& kind) {
  return db_.count("SELECT COUNT(*) FROM telemetry WHERE kind = ?", {kind});
}

}  // namespace brindlow::server
