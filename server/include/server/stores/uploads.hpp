#pragma once
// Uploaded files: their names, types and owners (the bytes live in the data directory).
#include <cstdint>
#include <optional>
#include <string>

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

 private:
  Database& db_;
};

}  // namespace brindlow::server
