#include "server/search/message_search.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace brindlow::server {
namespace {

// U+2063 INVISIBLE SEPARATOR, which the client splits excerpts at.
constexpr const char* kMark = "\xE2\x81\xA3";
constexpr std::int64_t kExcerptTokens = 16;

struct QueryWord {
  std::string quoted;  // each character of `doubled` written twice: how both engines escape a quote
  bool prefix = false;
};

std::size_t code_point_count(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string ascii_folded(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The query's distinct words (split at white space, compared without ASCII case as both engines do), the
// first MessageSearch::kMaxTerms of them.
std::vector<QueryWord> query_words(const std::string& query, const std::string& doubled) {
  std::vector<QueryWord> words;
  std::vector<std::string> seen;
  std::size_t i = 0;
  while (i < query.size() && words.size() < MessageSearch::kMaxTerms) {
    while (i < query.size() && std::isspace(static_cast<unsigned char>(query[i]))) ++i;
    auto start = i;
    while (i < query.size() && !std::isspace(static_cast<unsigned char>(query[i]))) ++i;
    if (i == start) break;
    std::string_view raw(query.data() + start, i - start);
    auto folded = ascii_folded(raw);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
    seen.push_back(std::move(folded));
    QueryWord word;
    for (char c : raw) {
      if (doubled.find(c) != std::string::npos) word.quoted += c;
      word.quoted += c;
    }
    word.prefix = code_point_count(raw) >= MessageSearch::kMinPrefixChars;
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace

MessageSearch::MessageSearch(Database& db, std::size_t candidate_cap, std::unique_ptr<Database> reader,
                             std::int64_t time_limit_ms)
    : db_(db), candidate_cap_(candidate_cap), reader_(std::move(reader)) {
  if (reader_) reader_->limit_statement_time(time_limit_ms);
}

void MessageSearch::index(const std::string& message_id, const std::string& body_md) {
  if (db_.dialect() == Dialect::postgres) {
    db_.exec("UPDATE messages SET search_tsv = to_tsvector('simple', ?) WHERE id = ?", {body_md, message_id});
    return;
  }
  auto tx = db_.transaction();
  remove(message_id);
  db_.exec("INSERT INTO search_docs (message_id) VALUES (?)", {message_id});
  auto doc = db_.count("SELECT doc FROM search_docs WHERE message_id = ?", {message_id});
  db_.exec("INSERT INTO messages_fts (rowid, body) VALUES (?, ?)", {doc, body_md});
  tx.commit();
}

void MessageSearch::remove(const std::string& message_id) {
  if (db_.dialect() == Dialect::postgres) {
    db_.exec("UPDATE messages SET search_tsv = NULL WHERE id = ?", {message_id});
    return;
  }
  auto doc = db_.one<std::int64_t>("SELECT doc FROM search_docs WHERE message_id = ?", {message_id},
                                   [](const Row& r) { return r.integer(0); });
  if (!doc) return;
  db_.exec("DELETE FROM messages_fts WHERE rowid = ?", {*doc});
  db_.exec("DELETE FROM search_docs WHERE doc = ?", {*doc});
}

void MessageSearch::remove_conversation(const std::string& conversation_id) {
  if (db_.dialect() == Dialect::postgres) return;  // the column goes with its messages
  std::vector<std::string> ids;
  db_.query("SELECT id FROM messages WHERE conversation_id = ?", {conversation_id},
            [&](const Row& r) { ids.push_back(r.text(0)); });
  for (const auto& id : ids) remove(id);
}

std::string MessageSearch::match_expression(const std::string& query) {
  std::string out;
  for (const auto& word : query_words(query, "\"")) {
    if (!out.empty()) out += ' ';
    out += '"' + word.quoted + '"';
    if (word.prefix) out += '*';
  }
  return out;
}

std::string MessageSearch::tsquery_expression(const std::string& query) {
  std::string out;
  for (const auto& word : query_words(query, "'\\")) {
    if (!out.empty()) out += " & ";
    out += "'" + word.quoted + "'";
    if (word.prefix) out += ":*";
  }
  return out;
}

std::vector<SearchHit> MessageSearch::search(const std::string& workspace_id, const std::string& member_id,
                                             const std::string& query, std::size_t limit) {
  std::vector<SearchHit> out;
  auto expr = match_expression(query);
  if (expr.empty()) return out;
  auto collect = [&](const Row& r) {
    out.push_back(SearchHit{r.text(0), r.text(1), r.text(2), r.integer(3), r.text(4)});
  };
  // Visibility is part of the query: the caller's conversations, and public channels of their own team.
  constexpr const char* kVisible =
      "c.workspace_id = ? AND m.deleted_at IS NULL "
      "AND ((c.kind = 'channel' AND c.private = 0) OR EXISTS (SELECT 1 FROM conversation_members cm "
      "  WHERE cm.conversation_id = c.id AND cm.member_id = ?)) ";
  // Ranking every match of a common word costs tens of thousands of rows per query. Only the newest
  // visible matches are ranked: a rare word has fewer than that and loses nothing, a common word is
  // answered from the recent past, which is what a searcher of a busy team looks for first.
  const auto candidates = static_cast<std::int64_t>(std::max(limit, candidate_cap_));
  Database& db = reader_ ? *reader_ : db_;
  try {
    if (db.dialect() == Dialect::postgres) {
      db.query(
          std::string("WITH q AS (SELECT to_tsquery('simple', ?) AS q), "
                      "cand AS MATERIALIZED (SELECT m.id FROM messages m "
                      "  JOIN conversations c ON c.id = m.conversation_id, q "
                      "  WHERE m.search_tsv @@ q.q AND ") +
              kVisible +
              "  ORDER BY m.ts DESC LIMIT ?) "
              "SELECT m.id, m.conversation_id, m.member_id, m.ts, ts_headline('simple', m.body_md, q.q, ?) "
              "FROM cand JOIN messages m ON m.id = cand.id, q "
              "ORDER BY ts_rank(m.search_tsv, q.q) DESC, m.ts DESC LIMIT ?",
          {tsquery_expression(query), workspace_id, member_id, candidates,
           std::string("StartSel=") + kMark + ", StopSel=" + kMark + ", MinWords=8, MaxWords=24",
           static_cast<std::int64_t>(limit)},
          collect);
      return out;
    }
    // The index walks its matches newest first and stops at the cap; excerpts are cut for the shown
    // hits only.
    db.query(
        "WITH cand AS MATERIALIZED (SELECT messages_fts.rowid AS doc, bm25(messages_fts) AS rank, m.id, "
        "  m.conversation_id, m.member_id, m.ts "
        "  FROM messages_fts JOIN search_docs d ON d.doc = messages_fts.rowid "
        "  JOIN messages m ON m.id = d.message_id JOIN conversations c ON c.id = m.conversation_id "
        "  WHERE messages_fts MATCH ? AND " +
            std::string(kVisible) +
            "  ORDER BY messages_fts.rowid DESC LIMIT ?), "
            "top AS MATERIALIZED (SELECT * FROM cand ORDER BY rank, ts DESC LIMIT ?) "
            "SELECT top.id, top.conversation_id, top.member_id, top.ts, "
            "  snippet(messages_fts, 0, ?, ?, '…', ?) "
            "FROM top JOIN messages_fts ON messages_fts.rowid = top.doc "
            "WHERE messages_fts MATCH ? ORDER BY top.rank, top.ts DESC",
        {expr, workspace_id, member_id, candidates, static_cast<std::int64_t>(limit), kMark, kMark,
         kExcerptTokens, expr},
        collect);
  } catch (const DbTimeout&) {
    throw;
  } catch (const DbError&) {
    // Words that the engine cannot read as a query (only punctuation, say) match nothing.
    out.clear();
  }
  return out;
}

}  // namespace brindlow::server
