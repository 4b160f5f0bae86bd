#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

// A message that carries files, as the files page lists them.
struct MessageFiles {
  std::string message_id;
  std::string conversation_id;
  std::string member_id;
  std::int64_t ts = 0;
  std::string attachments_json;
};

// The files attached to messages, read across the conversations a member may see.
class FileLibrary {
 public:
  explicit FileLibrary(Database& db) : db_(db) {}

  // Newest first; `member_id` empty means public channels only.
  std::vector<MessageFiles> visible_messages_with_files(const std::string& workspace_id,
                                                        const std::string& member_id, std::size_t limit);
  // Takes the attachment with `key` off the message; false when it carries none.
  bool detach(const std::string& message_id, const std::string& key);
  // True while any message still lists the stored file.
  bool referenced(const std::string& key);
  void forget_upload(const std::string& key);

 private:
  Database& db_;
};

}  // namespace brindlow::server
