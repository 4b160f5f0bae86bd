#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

// One ranked hit, already filtered by what the searcher may see.
struct SearchHit {
  std::string message_id;
  std::string conversation_id;
  std::string member_id;
  std::int64_t ts = 0;
  std::string excerpt;  // highlighted passages bracketed by U+2063 on both sides
};

// Full-text index over message bodies. It is the only place that knows how the database engine indexes
// text: SQLite keeps an FTS5 table (unicode61 words, diacritics folded, prefix matching) keyed through
// `search_docs`; a PostgreSQL engine would keep a tsvector column with a GIN index behind the same calls.
// Callers keep it in step with the messages inside the transaction that changes them.
class MessageSearch {
 public:
  explicit MessageSearch(Database& db) : db_(db) {}

  // Creates the index when missing and fills it from the stored messages (first start after an upgrade).
  void prepare();
  // Indexes a message's current body, replacing what was indexed for it before.
  void index(const std::string& message_id, const std::string& body_md);
  void remove(const std::string& message_id);
  void remove_conversation(const std::string& conversation_id);

  // Matches in the workspace, best first. `member_id` empty: public channels only (spectators).
  std::vector<SearchHit> search(const std::string& workspace_id, const std::string& member_id,
                                const std::string& query, std::size_t limit);

  // The engine's query for the user's words: each word quoted (no operator reaches the engine) and
  // matched as a prefix, all words required. Empty when there are no words.
  static std::string match_expression(const std::string& query);

 private:
  Database& db_;
};

}  // namespace brindlow::server
