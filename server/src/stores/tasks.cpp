#include "server/stores/tasks.hpp"

#include <nlohmann/json.hpp>

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
constexpr const char* kTaskColumns =
    "id, workspace_id, title, body_md, status, position, parent_id, goal_id, assignees_json, labels_json, "
    "progress, "
    "due_at, created_at, updated_at, created_by, verification_json";
Task read_task(const Row& r) {
  return Task{r.text(0),     r.text(1),     r.text(2),      r.opt_text(3), r.text(4),     r.real(5),
              r.opt_text(6), r.opt_text(7), r.text(8),      r.text(9),     r.integer(10), r.opt_integer(11),
              r.integer(12), r.integer(13), r.opt_text(14), r.opt_text(15)};
}
}  // namespace

Task TaskStore::create(const std::string& workspace_id, const std::string& title, const std::string& status,
                       const std::vector<std::string>& assignees, const std::optional<std::string>& parent_id,
                       const std::string& created_by) {
  auto now = now_ms();
  Task t;
  t.id = random_id("task_");
  t.workspace_id = workspace_id;
  t.title = title;
  t.status = status;
  t.position = static_cast<double>(
      db_.count("SELECT COUNT(*) FROM tasks WHERE workspace_id = ? AND status = ?", {workspace_id, status}) +
      1);
  t.parent_id = parent_id;
  t.assignees_json = nlohmann::json(assignees).dump();
  t.created_at = t.updated_at = now;
  t.created_by = created_by;
  db_.exec(
      "INSERT INTO tasks (id, workspace_id, title, status, position, parent_id, assignees_json, created_by, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {t.id, workspace_id, title, status, t.position, db_opt(parent_id), t.assignees_json, created_by, now,
       now});
  return t;
}

TaskStore::Page TaskStore::page(const std::string& workspace_id, const std::optional<std::string>& cursor,
                                std::size_t limit) {
  // The cursor is "<created_at>.<id>" of the last task of the previous page: stable under inserts.
  std::int64_t after_ms = -1;
  std::string after_id;
  if (cursor) {
    auto dot = cursor->find('.');
    try {
      after_ms = std::stoll(cursor->substr(0, dot));
      after_id = dot == std::string::npos ? "" : cursor->substr(dot + 1);
    } catch (const std::exception&) {
      after_ms = -1;
    }
  }
  Page page;
  db_.query(std::string("SELECT ") + kTaskColumns +
                " FROM tasks WHERE workspace_id = ? AND (created_at > ? OR (created_at = ? AND id > ?))"
                " ORDER BY created_at, id LIMIT ?",
            {workspace_id, after_ms, after_ms, after_id, static_cast<std::int64_t>(limit + 1)},
            [&](const Row& r) { page.tasks.push_back(read_task(r)); });
  if (page.tasks.size() > limit) {
    page.tasks.resize(limit);
    page.next_cursor = std::to_string(page.tasks.back().created_at) + "." + page.tasks.back().id;
  }
  return page;
}

std::int64_t TaskStore::subtask_count(const std::string& task_id) {
  return db_.count("SELECT COUNT(*) FROM tasks WHERE parent_id = ?", {task_id});
}

void TaskStore::set_verification(const std::string& task_id, const std::string& verification_json) {
  db_.exec("UPDATE tasks SET verification_json = ?, updated_at = ? WHERE id = ?",
           {verification_json, now_ms(), task_id});
}

std::vector<Task> TaskStore::awaiting_people(const std::string& workspace_id) {
  std::vector<Task> out;
  db_.query(std::string("SELECT ") + kTaskColumns +
                " FROM tasks WHERE workspace_id = ? AND parent_id IS NULL"
                " AND (status = 'review' OR (status != 'done' AND verification_json IS NOT NULL))"
                " ORDER BY updated_at, id",
            {workspace_id}, [&](const Row& r) { out.push_back(read_task(r)); });
  return out;
}

}  // namespace brindlow::server
