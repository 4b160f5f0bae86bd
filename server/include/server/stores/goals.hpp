#pragma once
// Goals and projects: outcomes the board's cards work towards.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct Goal {
  std::string id;
  std::string workspace_id;
  std::string title;
  std::optional<std::string> body_md;
  std::string kind;  // "goal" or "project"
  std::string status;
  std::optional<std::string> parent_goal_id;
  std::optional<std::string> created_by;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::int64_t status_changed_at = 0;
};

// Per goal: its cards (subtasks included), how many are done, and when one last changed.
struct GoalCards {
  std::int64_t total = 0;
  std::int64_t done = 0;
  std::int64_t last_change = 0;
};

class GoalStore {
 public:
  explicit GoalStore(Database& db) : db_(db) {}
  Goal create(const std::string& workspace_id, const std::string& title,
              const std::optional<std::string>& body_md, const std::string& kind, const std::string& status,
              const std::optional<std::string>& parent_goal_id, const std::string& created_by);
  std::optional<Goal> find_in(const std::string& workspace_id, const std::string& goal_id);
  struct Page {
    std::vector<Goal> goals;
    std::optional<std::string> next_cursor;
  };
  // Newest first, archived goals included (they still name the parent of a nested goal).
  Page page(const std::string& workspace_id, const std::optional<std::string>& cursor, std::size_t limit);
  // Writes title, body and status; a status change also stamps status_changed_at.
  void save(Goal& g, bool status_changed);
  std::map<std::string, GoalCards> cards(const std::vector<std::string>& goal_ids);

 private:
  Database& db_;
};

}  // namespace brindlow::server
