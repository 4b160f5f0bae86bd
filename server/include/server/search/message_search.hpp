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
// text: SQLite keeps an FTS5 table (unicode61 words, diacritics folded) keyed through `search_docs`;
// PostgreSQL a `search_tsv` column ('simple' configuration) with a GIN index. Both match every word as a
// word start. The tables come from the schema migrations; callers keep the index in step with the
// messages inside the transaction that changes them.
class MessageSearch {
 public:
  // How many of the newest visible matches are ranked at most.
  static constexpr std::size_t kCandidateCap = 2000;

  explicit MessageSearch(Database& db, std::size_t candidate_cap = kCandidateCap)
      : db_(db), candidate_cap_(candidate_cap) {}

  // Indexes a message's current body, replacing what was indexed for it before.
  void index(const std::string& message_id, const std::string& body_md);
  void remove(const std::string& message_id);
  void remove_conversation(const std::string& conversation_id);

  // Matches in the workspace, best first among the newest `candidate_cap` visible ones. `member_id` empty:
  // public channels only (spectators).
  std::vector<SearchHit> search(const std::string& workspace_id, const std::string& member_id,
                                const std::string& query, std::size_t limit);

  // The engine's query for the user's words: each word quoted (no operator reaches the engine) and
  // matched as a prefix, all words required. Empty when there are no words.
  static std::string match_expression(const std::string& query);
  static std::string tsquery_expression(const std::string& query);

 private:
  Database& db_;
  std::size_t candidate_cap_;
};

}  // namespace brindlow::server
