#pragma once
// Crash reports and feature-use events from clients.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/db/database.hpp"

namespace brindlow::server {

class TelemetryStore {
 public:
  TelemetryStore(Database& db, std::size_t capacity) : db_(db), capacity_(capacity) {}
  // Keeps at most `capacity` rows per kind; the oldest go first.
  void add(const std::string& kind, const std::string& body_json);
  std::int64_t count(const std::string& kind);

 private:
  Database& db_;
  std::size_t capacity_;
};

}  // namespace brindlow::server
