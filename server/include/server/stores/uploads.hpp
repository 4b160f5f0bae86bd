#pragma once
// Uploaded files: their names, types and owners (the bytes live in the data directory).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct Upload {
  std::string key;
  std::string workspace_id;
  std::string uploader_user_id;
  std::string name;
  std::string content_type;
  std::int64_t size = 0;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
};

class UploadStore {
 public:
  explicit UploadStore(Database& db) : db_(db) {}
  void insert(const Upload& u);
  std::optional<Upload> find(const std::string& key);
  std::int64_t bytes_used(const std::string& workspace_id);
  // Bytes of every upload an account made, in all its workspaces.
  std::int64_t bytes_used_by(const std::string& user_id);
  // Marks uploads as carried by a message: from then on they are never collected as unposted.
  void mark_attached(const std::vector<std::string>& keys);
  // The account's uploads no message was marked as carrying, made before `before_ms`, oldest first.
  std::vector<std::string> unattached_of(const std::string& user_id, std::int64_t before_ms,
                                         std::size_t limit);
  // The conversations whose (not deleted) messages carry this upload as an attachment.
  std::vector<std::string> conversations_attaching(const std::string& key);

 private:
  Database& db_;
};

}  // namespace brindlow::server
