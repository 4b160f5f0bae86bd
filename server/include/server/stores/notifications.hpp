#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

// One entry of a member's inbox: a mention, a direct message, later task and approval news.
struct Notification {
  std::string id;
  std::string workspace_id;
  std::string member_id;
  std::string kind;
  std::string title;
  std::string body;
  std::optional<std::string> link;  // an in-app path
  std::optional<std::string> conversation_id;
  std::optional<std::string> message_id;
  std::optional<std::string> task_id;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> read_at;
};

struct NotificationPage {
  std::vector<Notification> items;  // newest first
  bool has_more = false;
  std::optional<std::string> next_before;  // opaque cursor of the next older page
};

class NotificationStore {
 public:
  explicit NotificationStore(Database& db) : db_(db) {}

  Notification add(Notification n);
  std::optional<Notification> find(const std::string& id);
  // `before` is a cursor from an earlier page; an unreadable one is a validation error of the caller.
  NotificationPage page(const std::string& member_id, std::size_t limit,
                        const std::optional<std::string>& before);
  // Each returns what it changed, so the caller announces exactly that.
  bool mark_read(const std::string& id, const std::string& member_id, std::int64_t at);
  std::vector<std::string> mark_conversation_read(const std::string& member_id,
                                                  const std::string& conversation_id, std::int64_t at);
  int mark_all_read(const std::string& member_id, std::int64_t at);

  // Cursor text "<ms>_<id>"; nullopt when it is not one.
  static std::optional<std::pair<std::int64_t, std::string>> parse_cursor(const std::string& text);

 private:
  Database& db_;
};

}  // namespace brindlow::server
