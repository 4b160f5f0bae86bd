#pragma once
// Mail the server would send: verification, reset and invitation messages.
#include <cstdint>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct OutboxMail {
  std::int64_t id = 0;
  std::string kind;
  std::string recipient;
  std::string subject;
  std::string body;
  std::int64_t created_at = 0;
};

class OutboxStore {
 public:
  explicit OutboxStore(Database& db) : db_(db) {}
  std::int64_t add(const std::string& kind, const std::string& recipient, const std::string& subject,
                   const std::string& body);
  std::vector<OutboxMail> latest(std::size_t limit);

 private:
  Database& db_;
};

}  // namespace brindlow::server
