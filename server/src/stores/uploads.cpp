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
        return Upload{r.text(0), r.text(1),    r.text(2),        r.text(3),
                      r.text(4), r.integer(5), r.opt_integer(6), r.opt_integer(7)};
      });
}

std::int64_t UploadStore::bytes_used(const std::string& workspace_id) {
  return db_.count("SELECT COALESCE(SUM(size), 0) FROM uploads WHERE workspace_id = ?", {workspace_id});
}

}  // namespace brindlow::server
