#include "server/search/message_search.hpp"

namespace brindlow::server {
namespace {

// U+2063 INVISIBLE SEPARATOR, which the client splits excerpts at.
constexpr const char* kMark = "\xE2\x81\xA3";
constexpr std::int64_t kExcerptTokens = 16;

}  // namespace

void MessageSearch::prepare() {
  auto tx = db_.transaction();
  bool exists = db_.count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'messages_fts'") > 0;
  if (!exists) {
    db_.exec_script(
        "CREATE TABLE search_docs (doc INTEGER PRIMARY KEY, message_id TEXT NOT NULL UNIQUE);"
        "CREATE VIRTUAL TABLE messages_fts USING fts5(body, tokenize = 'unicode61 remove_diacritics 2');");
    std::vector<std::pair<std::string, std::string>> rows;
    db_.query("SELECT id, body_md FROM messages WHERE deleted_at IS NULL ORDER BY conversation_id, seq", {},
              [&](const Row& r) { rows.emplace_back(r.text(0), r.text(1)); });
    for (const auto& [id, body] : rows) index(id, body);
  }
  tx.commit();
}

void MessageSearch::index(const std::string& message_id, const std::string& body_md) {
  auto tx = db_.transaction();
  remove(message_id);
  db_.exec("INSERT INTO search_docs (message_id) VALUES (?)", {message_id});
  auto doc = db_.count("SELECT doc FROM search_docs WHERE message_id = ?", {message_id});
  db_.exec("INSERT INTO messages_fts (rowid, body) VALUES (?, ?)", {doc, body_md});
  tx.commit();
}

void MessageSearch::remove(const std::string& message_id) {
  auto doc = db_.one<std::int64_t>("SELECT doc FROM search_docs WHERE message_id = ?", {message_id},
                                   [](const Row& r) { return r.integer(0); });
  if (!doc) return;
  db_.exec("DELETE FROM messages_fts WHERE rowid = ?", {*doc});
  db_.exec("DELETE FROM search_docs WHERE doc = ?", {*doc});
}

void MessageSearch::remove_conversation(const std::string& conversation_id) {
  std::vector<std::string> ids;
  db_.query("SELECT id FROM messages WHERE conversation_id = ?", {conversation_id},
            [&](const Row& r) { ids.push_back(r.text(0)); });
  for (const auto& id : ids) remove(id);
}

std::string MessageSearch::match_expression(const std::string& query) {
  std::string out;
  std::size_t i = 0;
  while (i < query.size()) {
    while (i < query.size() && std::isspace(static_cast<unsigned char>(query[i]))) ++i;
    auto start = i;
    while (i < query.size() && !std::isspace(static_cast<unsigned char>(query[i]))) ++i;
    if (i == start) break;
    std::string word;
    for (auto k = start; k < i; ++k) {
      if (query[k] == '"') word += '"';  // a quote inside a quoted word is doubled
      word += query[k];
    }
    if (!out.empty()) out += ' ';
    out += '"' + word + "\"*";
  }
  return out;
}

std::vector<SearchHit> MessageSearch::search(const std::string& workspace_id, const std::string& member_id,
                                             const std::string& query, std::size_t limit) {
  std::vector<SearchHit> out;
  auto expr = match_expression(query);
  if (expr.empty()) return out;
  // Visibility is part of the query: the caller's conversations, and public channels of their own team.
  try {
    db_.query(
        "SELECT m.id, m.conversation_id, m.member_id, m.ts, snippet(messages_fts, 0, ?, ?, '…', ?) "
        "FROM messages_fts JOIN search_docs d ON d.doc = messages_fts.rowid "
        "JOIN messages m ON m.id = d.message_id JOIN conversations c ON c.id = m.conversation_id "
        "WHERE messages_fts MATCH ? AND c.workspace_id = ? AND m.deleted_at IS NULL "
        "AND ((c.kind = 'channel' AND c.private = 0) OR EXISTS (SELECT 1 FROM conversation_members cm "
        "  WHERE cm.conversation_id = c.id AND cm.member_id = ?)) "
        "ORDER BY bm25(messages_fts), m.ts DESC LIMIT ?",
        {kMark, kMark, kExcerptTokens, expr, workspace_id, member_id, static_cast<std::int64_t>(limit)},
        [&](const Row& r) {
          out.push_back(SearchHit{r.text(0), r.text(1), r.text(2), r.integer(3), r.text(4)});
        });
  } catch (const DbError&) {
    // Words that the tokenizer reduces to nothing (only punctuation) make no valid query: no matches.
    out.clear();
  }
  return out;
}

}  // namespace brindlow::server
