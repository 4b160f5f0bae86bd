/*
 * Keeps a row of metadata for each uploaded file. A row is inserted first and flagged as attached
 * later, by key; rows still unflagged can then be listed by user and age. The sums of stored sizes
 * come from the same rows, while the search for conversations using a file reads the messages
 * table instead.
 */
#include "server/stores/uploads.hpp"

#include "server/util/time.hpp"

namespace brindlow::server {

void UploadStore::insert(const Upload& u) {
  db_.exec(
      "INSERT INTO uploads (key, workspace_id, uploader_user_id, name, content_type, size, width, height, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {u.key, u.workspace_id, u.uploader_user_id, u.name, u.content_type, u.size, db_opt(u.width),
       db_opt(u.height), now_ms()});
}

std::optional<Upload> UploadStore::find(const std::string& key) {
  return db_.one<Upload>(
      "SELECT key, workspace_id, uploader_user_id, name, content_type, size, width, height FROM uploads "
      "WHERE key = ?",
      {key}, [](const Row& r) {
        // Columns are read by position, so the SELECT list, these indexes and Upload's member
        // order must change together.
        return Upload{r.text(0), r.text(1),    r.text(2),        r.text(3),
                      r.text(4), r.integer(5), r.opt_integer(6), r.opt_integer(7)};
      });
}

std::int64_t UploadStore::bytes_used(const std::string& workspace_id) {
  // SUM over no rows is NULL, so COALESCE makes a workspace without uploads count as 0.
  return db_.count("SELECT COALESCE(SUM(size), 0) FROM uploads WHERE workspace_id = ?", {workspace_id});
}

std::int64_t UploadStore::bytes_used_by(const std::string& user_id) {
  return db_.count("SELECT COALESCE(SUM(size), 0) FROM uploads WHERE uploader_user_id = ?", {user_id});
}

// Repeated keys and uploads already attached match no row the second time, so calling this again
// changes nothing.
void UploadStore::mark_attached(const std::vector<std::string>& keys) {
  for (const auto& key : keys)
    db_.exec("UPDATE uploads SET attached = 1 WHERE key = ? AND attached = 0", {key});
}

std::vector<std::string> UploadStore::unattached_of(const std::string& user_id, std::int64_t before_ms,
                                                    std::size_t limit) {
  // Oldest first, so a limit of 10 yields the ten oldest; a row created exactly at before_ms is
  // left out.
  std::vector<std::string> out;
  db_.query(
      "SELECT key FROM uploads WHERE uploader_user_id = ? AND attached = 0 AND created_at < ? "
      "ORDER BY created_at LIMIT ?",
      {user_id, before_ms, static_cast<std::int64_t>(limit)},
      [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

std::vector<std::string> UploadStore::conversations_attaching(const std::string& key) {
  // Attachments are stored as the JSON the message was sent with, so the key is matched as its
  // `"key":"…"` member; "_" and "%" in a key are escaped so that they match only themselves.
  std::string pattern = "%\"key\":\"";
  for (char ch : key) {
    // "!" is the ESCAPE character, so it needs escaping too: the key a_b! becomes a!_b!! in the
    // pattern.
    if (ch == '_' || ch == '%' || ch == '!') pattern += '!';
    pattern += ch;
  }
  // The closing quote keeps a key from matching a longer one that starts with it, such as ab and
  // abc.
  pattern += "\"%";
  std::vector<std::string> out;
  db_.query(
      "SELECT DISTINCT conversation_id FROM messages WHERE deleted_at IS NULL AND attachments_json LIKE ? "
      "ESCAPE '!'",
      {pattern}, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

}  // namespace brindlow::server
