/*
 * Reads and writes tasks together with their comments, activity, links and artifacts. Tasks form a
 * tree through parent_id, and the top-level ones are also cards in a status column sorted by
 * position. Callers usually load a Task, change it and pass it to save(), while verification_json
 * has its own setter. Deleting a tree takes two steps: with_descendants() collects the ids and
 * remove() deletes them and returns the upload keys their artifacts used. Lists of ids are bound
 * through placeholders() and values(), which must be built from the same list.
 */
#include "server/stores/tasks.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
// The position of each name is the index used in read_task, from 0 to 17. Add new columns at the
// end, or renumber the indexes there.
constexpr const char* kTaskColumns =
    "id, workspace_id, title, body_md, status, position, parent_id, goal_id, assignees_json, labels_json, "
    "progress, due_at, created_at, updated_at, created_by, verification_json, completed_at, completed_by";
Task read_task(const Row& r) {
  Task t;
  t.id = r.text(0);
  t.workspace_id = r.text(1);
  t.title = r.text(2);
  t.body_md = r.opt_text(3);
  t.status = r.text(4);
  t.position = r.real(5);
  t.parent_id = r.opt_text(6);
  t.goal_id = r.opt_text(7);
  t.assignees_json = r.text(8);
  t.labels_json = r.text(9);
  t.progress = r.integer(10);
  t.due_at = r.opt_integer(11);
  t.created_at = r.integer(12);
  t.updated_at = r.integer(13);
  t.created_by = r.opt_text(14);
  t.verification_json = r.opt_text(15);
  t.completed_at = r.opt_integer(16);
  t.completed_by = r.opt_text(17);
  return t;
}

// "?, ?, ?" for an IN list of `n` values; ids are always bound, never spliced.
std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

// One bound value per id in the same order. A query that contains the placeholder list twice needs
// these values twice as well.
std::vector<DbValue> values(const std::vector<std::string>& ids) {
  return {ids.begin(), ids.end()};
}

TaskComment read_comment(const Row& r) {
  return TaskComment{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.opt_text(5), r.integer(6)};
}

TaskArtifact read_artifact(const Row& r) {
  return TaskArtifact{r.text(0), r.text(1), r.text(2), r.text(3), r.integer(4), r.opt_text(5), r.integer(6)};
}

// Both lists below follow the field order that read_comment and read_artifact pass on.
constexpr const char* kCommentColumns =
    "id, task_id, member_id, body_md, mentions_json, attachments_json, ts";
constexpr const char* kArtifactColumns = "id, task_id, upload_key, name, version, created_by, created_at";
}  // namespace

// labels_json and progress aren't part of the INSERT, so the defaults of Task and of the table
// have to agree for the returned copy to match the row.
Task TaskStore::create(const std::string& workspace_id, const std::string& title, const std::string& status,
                       const std::vector<std::string>& assignees, const std::optional<std::string>& parent_id,
                       const std::string& created_by) {
  auto now = now_ms();
  Task t;
  t.id = random_id("task_");
  t.workspace_id = workspace_id;
  t.title = title;
  t.status = status;
  // After the last top-level card of the column: counting cards would land on a taken (or fractional)
  // position once cards have moved.
  double last = 0;
  // An empty column gives 0 and so a first position of 1; cards at 1 and 2.5 put the new one at
  // 3.5. Subtasks are ignored here and get position 0, since column() doesn't show them.
  db_.query(
      "SELECT COALESCE(MAX(position), 0) FROM tasks WHERE workspace_id = ? AND status = ? AND parent_id IS "
      "NULL",
      {workspace_id, status}, [&](const Row& r) { last = r.real(0); });
  t.position = parent_id ? 0 : last + 1;
  t.parent_id = parent_id;
  t.assignees_json = nlohmann::json(assignees).dump();
  t.created_at = t.updated_at = now;
  t.created_by = created_by;
  // A task created as done was never moved there, so its completion is recorded at once with its
  // creator.
  if (status == "done") {
    t.completed_at = now;
    t.completed_by = created_by;
  }
  db_.exec(
      "INSERT INTO tasks (id, workspace_id, title, status, position, parent_id, assignees_json, created_by, "
      "created_at, updated_at, completed_at, completed_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {t.id, workspace_id, title, status, t.position, db_opt(parent_id), t.assignees_json, created_by, now,
       now, db_opt(t.completed_at), db_opt(t.completed_by)});
  return t;
}

std::optional<Task> TaskStore::find(const std::string& task_id) {
  return db_.one<Task>(std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE id = ?", {task_id},
                       read_task);
}

// A task of another workspace comes back as nullopt, the same as an unknown id.
std::optional<Task> TaskStore::find_in(const std::string& workspace_id, const std::string& task_id) {
  return db_.one<Task>(
      std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE id = ? AND workspace_id = ?",
      {task_id, workspace_id}, read_task);
}

// Overwrites each listed column with what t holds, so t should be freshly loaded. parent_id and
// verification_json aren't among them: changing those in t has no effect, and a verification
// stored in the meantime survives.
void TaskStore::save(Task& t) {
  // Makes updated_at grow with each save, even within one millisecond or after the clock was set
  // back: a task last updated at 1000 and saved at 1000 gets 1001. The new value is also left in
  // t.
  t.updated_at = std::max(now_ms(), t.updated_at + 1);
  db_.exec(
      "UPDATE tasks SET title = ?, body_md = ?, status = ?, position = ?, goal_id = ?, assignees_json = ?, "
      "labels_json = ?, progress = ?, due_at = ?, updated_at = ?, completed_at = ?, completed_by = ? WHERE "
      "id = ?",
      {t.title, db_opt(t.body_md), t.status, t.position, db_opt(t.goal_id), t.assignees_json, t.labels_json,
       t.progress, db_opt(t.due_at), t.updated_at, db_opt(t.completed_at), db_opt(t.completed_by), t.id});
}

// Needs a limit of at least 1. Subtasks are included, unlike in column().
TaskStore::Page TaskStore::page(const std::string& workspace_id, const std::optional<std::string>& cursor,
                                std::size_t limit) {
  // The cursor is "<created_at>.<id>" of the last task of the previous page: stable under inserts.
  std::int64_t after_ms = -1;
  std::string after_id;
  if (cursor) {
    auto dot = cursor->find('.');
    try {
      // "1700.task_ab" is read as 1700 and "task_ab"; only the first dot separates.
      after_ms = std::stoll(cursor->substr(0, dot));
      after_id = dot == std::string::npos ? "" : cursor->substr(dot + 1);
    } catch (const std::exception&) {
      // An unreadable cursor means starting from the beginning.
      after_ms = -1;
    }
  }
  Page page;
  // Rows after the pair (created_at, id) of the cursor, plus one more than limit to see if the
  // list goes on.
  db_.query(std::string("SELECT ") + kTaskColumns +
                " FROM tasks WHERE workspace_id = ? AND (created_at > ? OR (created_at = ? AND id > ?))"
                " ORDER BY created_at, id LIMIT ?",
            {workspace_id, after_ms, after_ms, after_id, static_cast<std::int64_t>(limit + 1)},
            [&](const Row& r) { page.tasks.push_back(read_task(r)); });
  if (page.tasks.size() > limit) {
    // Cut before the cursor is built, so that it names the last task handed out and the surplus
    // one starts the next page.
    page.tasks.resize(limit);
    page.next_cursor = std::to_string(page.tasks.back().created_at) + "." + page.tasks.back().id;
  }
  return page;
}

// Gathers the numbers for many cards in four queries, however many ids are passed. Each query sees
// only ids that have rows, so its callback fills in one field of an entry prepared beforehand.
std::map<std::string, TaskCounters> TaskStore::counters(const std::vector<std::string>& task_ids) {
  std::map<std::string, TaskCounters> out;
  if (task_ids.empty()) return out;
  // Indexing alone creates the entry, so a card without subtasks, comments or links is still in
  // the result.
  for (const auto& id : task_ids) out[id];
  auto in = placeholders(task_ids.size());
  auto ids = values(task_ids);
  db_.query("SELECT parent_id, COUNT(*) FROM tasks WHERE parent_id IN (" + in + ") GROUP BY parent_id", ids,
            [&](const Row& r) { out[r.text(0)].subtasks = r.integer(1); });
  db_.query("SELECT task_id, COUNT(*) FROM task_comments WHERE task_id IN (" + in + ") GROUP BY task_id", ids,
            [&](const Row& r) { out[r.text(0)].comments = r.integer(1); });
  // A link counts on both of its cards.
  std::vector<DbValue> twice = ids;
  // The link query holds the placeholder list twice, so each id is bound twice.
  twice.insert(twice.end(), ids.begin(), ids.end());
  // UNION ALL keeps duplicates, which the count relies on: a card with two links appears twice as
  // a side, and a plain UNION would fold that into 1. If A links to B and both are asked for, each
  // gets 1.
  db_.query("SELECT side, COUNT(*) FROM (SELECT task_id AS side FROM task_links WHERE task_id IN (" + in +
                ") UNION ALL SELECT linked_task_id AS side FROM task_links WHERE linked_task_id IN (" + in +
                ")) sides GROUP BY side",
            twice, [&](const Row& r) { out[r.text(0)].links = r.integer(1); });
  // "blocked_by" links name the card waited for; it stops blocking once done.
  db_.query(
      "SELECT l.task_id, l.linked_task_id FROM task_links l JOIN tasks o ON o.id = l.linked_task_id"
      " WHERE l.kind = 'blocked_by' AND o.status != 'done' AND l.task_id IN (" +
          in + ") ORDER BY l.created_at, l.id",
      ids, [&](const Row& r) { out[r.text(0)].blocked_by.push_back(r.text(1)); });
  return out;
}

std::vector<Task> TaskStore::subtasks(const std::string& task_id) {
  std::vector<Task> out;
  db_.query(std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE parent_id = ? ORDER BY created_at, id",
            {task_id}, [&](const Row& r) { out.push_back(read_task(r)); });
  return out;
}

// Walks the tree level by level, using out as both result and work list: if A has B and C, and B
// has D, the result is A, B, C, D. The given id always comes first.
std::vector<std::string> TaskStore::with_descendants(const std::string& task_id) {
  std::vector<std::string> out{task_id};
  // The loop goes by index and asks for size() again each time because the callback appends to out
  // while the loop runs.
  for (std::size_t i = 0; i < out.size(); ++i) {
    db_.query("SELECT id FROM tasks WHERE parent_id = ? ORDER BY created_at, id", {out[i]},
              [&](const Row& r) {
                // A parent loop written by hand into the table must not spin forever.
                if (std::find(out.begin(), out.end(), r.text(0)) == out.end()) out.push_back(r.text(0));
              });
  }
  return out;
}

// Deletes exactly the ids given; pass the result of with_descendants() to take the subtasks along.
// The returned keys may repeat if several artifacts share one upload, and the uploads themselves
// aren't touched here.
std::vector<std::string> TaskStore::remove(const std::vector<std::string>& task_ids) {
  std::vector<std::string> keys;
  if (task_ids.empty()) return keys;
  auto in = placeholders(task_ids.size());
  auto ids = values(task_ids);
  // The keys must be read before the artifact rows are deleted, since nothing else here would
  // still know them.
  db_.query("SELECT upload_key FROM task_artifacts WHERE task_id IN (" + in + ")", ids,
            [&](const Row& r) { keys.push_back(r.text(0)); });
  // Children of the cascade are removed explicitly too: SQLite only cascades with foreign keys switched on.
  db_.exec("DELETE FROM task_comments WHERE task_id IN (" + in + ")", ids);
  db_.exec("DELETE FROM task_activity WHERE task_id IN (" + in + ")", ids);
  db_.exec("DELETE FROM task_artifacts WHERE task_id IN (" + in + ")", ids);
  std::vector<DbValue> twice = ids;
  twice.insert(twice.end(), ids.begin(), ids.end());
  // Links are removed from either end, so that no remaining card keeps a link to a deleted one.
  db_.exec("DELETE FROM task_links WHERE task_id IN (" + in + ") OR linked_task_id IN (" + in + ")", twice);
  // Last, after the rows that refer to these tasks are gone.
  db_.exec("DELETE FROM tasks WHERE id IN (" + in + ")", ids);
  return keys;
}

// The cards of one status in display order. created_at and id settle equal positions, so the order
// doesn't change between calls.
std::vector<Task> TaskStore::column(const std::string& workspace_id, const std::string& status) {
  std::vector<Task> out;
  db_.query(std::string("SELECT ") + kTaskColumns +
                " FROM tasks WHERE workspace_id = ? AND status = ? AND parent_id IS NULL"
                " ORDER BY position, created_at, id",
            {workspace_id, status}, [&](const Row& r) { out.push_back(read_task(r)); });
  return out;
}

// Returns tasks tied to any goal of the workspace, subtasks included; grouping them by goal_id is
// up to the caller.
std::vector<Task> TaskStore::of_goals(const std::string& workspace_id) {
  std::vector<Task> out;
  db_.query(std::string("SELECT ") + kTaskColumns +
                " FROM tasks WHERE workspace_id = ? AND goal_id IS NOT NULL ORDER BY created_at, id",
            {workspace_id}, [&](const Row& r) { out.push_back(read_task(r)); });
  return out;
}

TaskComment TaskStore::add_comment(const std::string& workspace_id, const std::string& task_id,
                                   const std::string& member_id, const std::string& body_md,
                                   const std::vector<std::string>& mentions) {
  // Mentions are stored as a JSON array, "[]" when there are none. The nullopt stands for
  // attachments, which the INSERT leaves out.
  TaskComment c{random_id("tc_"), task_id, member_id, body_md, nlohmann::json(mentions).dump(),
                std::nullopt,     now_ms()};
  db_.exec(
      "INSERT INTO task_comments (id, task_id, workspace_id, member_id, body_md, mentions_json, ts)"
      " VALUES (?, ?, ?, ?, ?, ?, ?)",
      {c.id, task_id, workspace_id, member_id, body_md, c.mentions_json, c.ts});
  return c;
}

std::vector<TaskComment> TaskStore::comments(const std::string& task_id) {
  std::vector<TaskComment> out;
  db_.query(
      std::string("SELECT ") + kCommentColumns + " FROM task_comments WHERE task_id = ? ORDER BY ts, id",
      {task_id}, [&](const Row& r) { out.push_back(read_comment(r)); });
  return out;
}

// Asking for the task too means a comment id from another task isn't found. delete_comment()
// doesn't test that, so look the comment up here first.
std::optional<TaskComment> TaskStore::find_comment(const std::string& task_id,
                                                   const std::string& comment_id) {
  return db_.one<TaskComment>(
      std::string("SELECT ") + kCommentColumns + " FROM task_comments WHERE id = ? AND task_id = ?",
      {comment_id, task_id}, read_comment);
}

void TaskStore::delete_comment(const std::string& comment_id) {
  db_.exec("DELETE FROM task_comments WHERE id = ?", {comment_id});
}

// An entry without an acting member is stored with NULL.
void TaskStore::add_activity(const std::string& task_id, const std::string& kind,
                             const std::string& payload_json,
                             const std::optional<std::string>& actor_member_id) {
  db_.exec(
      "INSERT INTO task_activity (id, task_id, kind, payload_json, actor_member_id, ts) VALUES (?, ?, ?, ?, "
      "?, ?)",
      {random_id("ta_"), task_id, kind, payload_json, db_opt(actor_member_id), now_ms()});
}

std::vector<TaskActivity> TaskStore::activity(const std::string& task_id, std::size_t limit) {
  std::vector<TaskActivity> out;
  // Ids are random: within one millisecond the insertion order is the row order of the engine.
  db_.query(
      "SELECT id, task_id, kind, payload_json, actor_member_id, ts FROM task_activity WHERE task_id = ?"
      " ORDER BY ts DESC, id DESC LIMIT ?",
      {task_id, static_cast<std::int64_t>(limit)}, [&](const Row& r) {
        out.push_back(TaskActivity{r.text(0), r.text(1), r.text(2), r.text(3), r.opt_text(4), r.integer(5)});
      });
  return out;
}

// Returns nullopt if the two cards already have a link of this kind, whichever of them it starts
// from: with A to B stored, B to A is refused, while another kind is accepted.
std::optional<TaskLink> TaskStore::add_link(const std::string& task_id, const std::string& linked_task_id,
                                            const std::string& kind, const std::string& created_by) {
  auto existing = db_.count(
      "SELECT COUNT(*) FROM task_links WHERE kind = ? AND ((task_id = ? AND linked_task_id = ?) OR"
      " (task_id = ? AND linked_task_id = ?))",
      {kind, task_id, linked_task_id, linked_task_id, task_id});
  if (existing > 0) return std::nullopt;
  // The title of the linked card isn't looked up here, so it is empty; links() fills it in.
  TaskLink l{random_id("tl_"), task_id, linked_task_id, kind, std::nullopt};
  db_.exec(
      "INSERT INTO task_links (id, task_id, linked_task_id, kind, created_by, created_at) VALUES (?, ?, ?, "
      "?, ?, ?)",
      {l.id, task_id, linked_task_id, kind, created_by, now_ms()});
  return l;
}

// Shows each link as seen from task_id: a stored link from A to B, asked for with B, comes back
// with B as task_id, A as the linked card and A's title. Which end stored the link can't be told
// from the result.
std::vector<TaskLink> TaskStore::links(const std::string& task_id) {
  std::vector<TaskLink> out;
  // The two CASE expressions choose the opposite card, once for the output and once for the join
  // that fetches its title. With the two tests in WHERE that makes four places for the same id.
  db_.query(
      "SELECT l.id, l.task_id, CASE WHEN l.task_id = ? THEN l.linked_task_id ELSE l.task_id END, l.kind, "
      "o.title"
      " FROM task_links l JOIN tasks o ON o.id = CASE WHEN l.task_id = ? THEN l.linked_task_id ELSE "
      "l.task_id END"
      " WHERE l.task_id = ? OR l.linked_task_id = ? ORDER BY l.created_at, l.id",
      {task_id, task_id, task_id, task_id}, [&](const Row& r) {
        out.push_back(TaskLink{r.text(0), task_id, r.text(2), r.text(3), r.opt_text(4)});
      });
  return out;
}

// Goes through links(), so a link is found from either of its cards and already carries the title.
// A link between two other cards gives nullopt.
std::optional<TaskLink> TaskStore::find_link(const std::string& task_id, const std::string& link_id) {
  for (auto& l : links(task_id))
    if (l.id == link_id) return l;
  return std::nullopt;
}

void TaskStore::delete_link(const std::string& link_id) {
  db_.exec("DELETE FROM task_links WHERE id = ?", {link_id});
}

// Uploading the same name again adds a version instead of replacing the earlier one.
TaskArtifact TaskStore::add_artifact(const std::string& task_id, const std::string& upload_key,
                                     const std::string& name, const std::string& created_by) {
  // Versions count per task and name: the first is 1, and with 1 and 3 left after a deletion the
  // next is 4. Taking the maximum, not the number of rows, avoids giving out 3 again.
  auto version =
      db_.count("SELECT COALESCE(MAX(version), 0) FROM task_artifacts WHERE task_id = ? AND name = ?",
                {task_id, name}) +
      1;
  TaskArtifact a{random_id("art_"), task_id, upload_key, name, version, created_by, now_ms()};
  db_.exec(
      "INSERT INTO task_artifacts (id, task_id, upload_key, name, version, created_by, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?)",
      {a.id, task_id, upload_key, name, version, created_by, a.created_at});
  return a;
}

std::vector<TaskArtifact> TaskStore::artifacts(const std::string& task_id) {
  std::vector<TaskArtifact> out;
  db_.query(std::string("SELECT ") + kArtifactColumns +
                " FROM task_artifacts WHERE task_id = ? ORDER BY name, version, id",
            {task_id}, [&](const Row& r) { out.push_back(read_artifact(r)); });
  return out;
}

std::optional<TaskArtifact> TaskStore::find_artifact(const std::string& task_id,
                                                     const std::string& artifact_id) {
  return db_.one<TaskArtifact>(
      std::string("SELECT ") + kArtifactColumns + " FROM task_artifacts WHERE id = ? AND task_id = ?",
      {artifact_id, task_id}, read_artifact);
}

// Removes only the row, so read upload_key through find_artifact() beforehand if it is still
// needed.
void TaskStore::delete_artifact(const std::string& artifact_id) {
  db_.exec("DELETE FROM task_artifacts WHERE id = ?", {artifact_id});
}

// Artifact rows are written without a workspace, so the join to tasks supplies it. One artifact on
// any task of the workspace is enough.
bool TaskStore::carries_upload(const std::string& workspace_id, const std::string& upload_key) {
  return db_.count(
             "SELECT COUNT(*) FROM task_artifacts a JOIN tasks t ON t.id = a.task_id"
             " WHERE a.upload_key = ? AND t.workspace_id = ?",
             {upload_key, workspace_id}) > 0;
}

// Direct children only; with_descendants() reaches the deeper levels.
std::int64_t TaskStore::subtask_count(const std::string& task_id) {
  return db_.count("SELECT COUNT(*) FROM tasks WHERE parent_id = ?", {task_id});
}

// Writes straight to the row, so a Task loaded earlier still holds the old verification_json and
// updated_at.
void TaskStore::set_verification(const std::string& task_id, const std::string& verification_json) {
  db_.exec("UPDATE tasks SET verification_json = ?, updated_at = ? WHERE id = ?",
           {verification_json, now_ms(), task_id});
}

// Subtasks are left out. A card qualifies by being in review, or by having a verification while
// not yet done; the one unchanged for longest comes first.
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
