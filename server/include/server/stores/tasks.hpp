#pragma once
// The task board: cards, their sub-cards and the verification gate's verdicts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct Task {
  std::string id;
  std::string workspace_id;
  std::string title;
  std::optional<std::string> body_md;
  std::string status;
  double position = 0;
  std::optional<std::string> parent_id;
  std::optional<std::string> goal_id;
  std::string assignees_json = "[]";
  std::string labels_json = "[]";
  std::int64_t progress = 0;
  std::optional<std::int64_t> due_at;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::string> created_by;         // member id
  std::optional<std::string> verification_json;  // the verification gate's verdict, when it ran
};

class TaskStore {
 public:
  explicit TaskStore(Database& db) : db_(db) {}
  Task create(const std::string& workspace_id, const std::string& title, const std::string& status,
              const std::vector<std::string>& assignees, const std::optional<std::string>& parent_id,
              const std::string& created_by);
  struct Page {
    std::vector<Task> tasks;
    std::optional<std::string> next_cursor;
  };
  // Oldest first; `cursor` is the opaque value of a previous page's next_cursor.
  Page page(const std::string& workspace_id, const std::optional<std::string>& cursor, std::size_t limit);
  std::int64_t subtask_count(const std::string& task_id);
  // Stores the gate's verdict `{verdict, score, rationale}` as given.
  void set_verification(const std::string& task_id, const std::string& verification_json);
  // Top-level cards that may wait on a person, least recently changed first: those in review and the
  // unfinished ones carrying a verification verdict (the caller reads the verdict).
  std::vector<Task> awaiting_people(const std::string& workspace_id);

 private:
  Database& db_;
};

}  // namespace brindlow::server
