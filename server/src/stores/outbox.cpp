#include "server/stores/outbox.hpp"

#include "server/util/time.hpp"

namespace brindlow::server {

std::int64_t OutboxStore::add(const std::string& kind, const std::string& recipient,
                              const std::string& subject, const std::string& body) {
  return db_.count(
      "INSERT INTO outbox (kind, recipient, subject, body, created_at) VALUES (?, ?, ?, ?, ?) RETURNING id",
      {kind, recipient, subject, body, now_ms()});
}

std::vector<OutboxMail> OutboxStore::latest(std::size_t limit) {
  std::vector<OutboxMail> out;
  db_.query(
      "SELECT id, kind, recipient, subject, body, created_at FROM outbox ORDER BY id DESC LIMIT ?",
      {static_cast<std::int64_t>(limit)}, [&](const Row& r) {
        out.push_back(OutboxMail{r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.integer(5)});
      });
  return out;
}

}  // namespace brindlow::server
