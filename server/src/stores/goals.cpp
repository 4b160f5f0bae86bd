/*
 * Stores goals, pages through them newest first, and summarises the tasks attached to them. page()
 * hands out a cursor made from the last goal it returned and takes it back to continue there.
 * cards() computes its figures from the tasks table when called, so nothing on the goal has to be
 * updated when a task changes.
 */
#include "server/stores/goals.hpp"

#include <algorithm>

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
// read_goal reads these by position, so the two must change together.
constexpr const char* kGoalColumns =
    "id, workspace_id, title, body_md, kind, status, parent_goal_id, created_by, created_at, updated_at, "
    "status_changed_at";
Goal read_goal(const Row& r) {
  return Goal{r.text(0),     r.text(1),     r.text(2),    r.opt_text(3), r.text(4),    r.text(5),
              r.opt_text(6), r.opt_text(7), r.integer(8), r.integer(9),  r.integer(10)};
}
}  // namespace

// One reading of the clock fills all three times, so a new goal has equal created_at, updated_at
// and status_changed_at.
Goal GoalStore::create(const std::string& workspace_id, const std::string& title,
                       const std::optional<std::string>& body_md, const std::string& kind,
                       const std::string& status, const std::optional<std::string>& parent_goal_id,
                       const std::string& created_by) {
  auto now = now_ms();
  Goal g{random_id("goal_"), workspace_id, title, body_md, kind, status,
         parent_goal_id,     created_by,   now,   now,     now};
  db_.exec(
      "INSERT INTO goals (id, workspace_id, title, body_md, kind, status, parent_goal_id, created_by, "
      "created_at,"
      " updated_at, status_changed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {g.id, workspace_id, title, db_opt(body_md), kind, status, db_opt(parent_goal_id), created_by, now, now,
       now});
  return g;
}

std::optional<Goal> GoalStore::find_in(const std::string& workspace_id, const std::string& goal_id) {
  return db_.one<Goal>(
      std::string("SELECT ") + kGoalColumns + " FROM goals WHERE id = ? AND workspace_id = ?",
      {goal_id, workspace_id}, read_goal);
}

// limit must be at least 1, because the next cursor is taken from the last goal kept.
GoalStore::Page GoalStore::page(const std::string& workspace_id, const std::optional<std::string>& cursor,
                                std::size_t limit) {
  // The cursor is "<created_at>.<id>" of the last goal of the previous page (newest first).
  std::int64_t before_ms = INT64_MAX;
  std::string before_id = "\x7f";
  if (cursor) {
    auto dot = cursor->find('.');
    // Text that does not start with a number makes stoll throw, and the first page is returned.
    // Without a dot the id part is empty, so only goals with a smaller created_at follow.
    try {
      before_ms = std::stoll(cursor->substr(0, dot));
      before_id = dot == std::string::npos ? "" : cursor->substr(dot + 1);
    } catch (const std::exception&) {
      before_ms = INT64_MAX;
    }
  }
  Page page;
  // The id settles ties between goals created in the same millisecond. After cursor "500.goal_b",
  // goal_a from 500 still follows through the second condition, while goal_b is not repeated.
  db_.query(std::string("SELECT ") + kGoalColumns +
                " FROM goals WHERE workspace_id = ? AND (created_at < ? OR (created_at = ? AND id < ?))"
                " ORDER BY created_at DESC, id DESC LIMIT ?",
            {workspace_id, before_ms, before_ms, before_id, static_cast<std::int64_t>(limit + 1)},
            [&](const Row& r) { page.goals.push_back(read_goal(r)); });
  if (page.goals.size() > limit) {
    page.goals.resize(limit);
    page.next_cursor = std::to_string(page.goals.back().created_at) + "." + page.goals.back().id;
  }
  return page;
}

// Writes only title, body, status and the times; changes to other fields of g are not stored. g
// itself gets the new times, so the caller can go on using it.
void GoalStore::save(Goal& g, bool status_changed) {
  auto now = now_ms();
  g.updated_at = now;
  if (status_changed) g.status_changed_at = now;
  db_.exec(
      "UPDATE goals SET title = ?, body_md = ?, status = ?, updated_at = ?, status_changed_at = ? WHERE id = "
      "?",
      {g.title, db_opt(g.body_md), g.status, g.updated_at, g.status_changed_at, g.id});
}

// Goals without tasks have no group and are missing from the map, so callers must handle an absent
// key. For three tasks, one of them done, the entry holds 3, 1 and the latest updated_at.
std::map<std::string, GoalCards> GoalStore::cards(const std::vector<std::string>& goal_ids) {
  std::map<std::string, GoalCards> out;
  if (goal_ids.empty()) return out;
  // Builds one placeholder for each id, "?, ?, ?" for three, so the ids are bound as values and
  // never become part of the SQL text. An empty list has already returned above, which avoids an
  // empty IN ().
  std::string in;
  std::vector<DbValue> ids;
  for (const auto& id : goal_ids) {
    in += in.empty() ? "?" : ", ?";
    ids.emplace_back(id);
  }
  db_.query(
      "SELECT goal_id, COUNT(*), SUM(CASE WHEN status = 'done' THEN 1 ELSE 0 END), MAX(updated_at) FROM tasks"
      " WHERE goal_id IN (" +
          in + ") GROUP BY goal_id",
      ids, [&](const Row& r) {
        out[r.text(0)] = GoalCards{r.integer(1), r.integer(2), r.integer(3)};
      });
  return out;
}

}  // namespace brindlow::server
