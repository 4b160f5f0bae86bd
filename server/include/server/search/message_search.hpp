#pragma once
#include <cstdint>
#include <memory>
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
//
// A query's work is bounded three ways: at most kMaxTerms distinct words, a prefix match only for words
// of kMinPrefixChars or more (a one-letter prefix expands to most of the vocabulary), and a time limit on
// the engine. Searches read through a connection of their own when one is given, so a slow one never holds
// the lock every other request needs to reach the database.
class MessageSearch {
 public:
  // How many of the newest visible matches are ranked at most.
  static constexpr std::size_t kCandidateCap = 2000;
  static constexpr std::size_t kMaxTerms = 8;
  static constexpr std::size_t kMinPrefixChars = 3;
  static constexpr std::int64_t kTimeLimitMs = 2000;

  // `reader`: a separate connection to the same database that searches run on, under `time_limit_ms`.
  // Without one, searches share `db` and run unbounded in time (single-threaded tools and tests).
  explicit MessageSearch(Database& db, std::size_t candidate_cap = kCandidateCap,
                         std::unique_ptr<Database> reader = nullptr,
                         std::int64_t time_limit_ms = kTimeLimitMs);

  // Indexes a message's current body, replacing what was indexed for it before.
  void index(const std::string& message_id, const std::string& body_md);
  void remove(const std::string& message_id);
  void remove_conversation(const std::string& conversation_id);

  // Matches in the workspace, best first among the newest `candidate_cap` visible ones. `member_id` empty:
  // public channels only (spectators). Throws DbTimeout when the engine ran past the time limit.
  std::vector<SearchHit> search(const std::string& workspace_id, const std::string& member_id,
                                const std::string& query, std::size_t limit);

  // The engine's query for the user's words: each distinct word quoted (no operator reaches the engine),
  // all required, words long enough matched as a prefix. Empty when there are no words.
  static std::string match_expression(const std::string& query);
  static std::string tsquery_expression(const std::string& query);

 private:
  Database& db_;
  std::size_t candidate_cap_;
  std::unique_ptr<Database> reader_;
};

}  // namespace brindlow::server
