#pragma once
// The task board: cards, their sub-cards and the verification gate's verdicts.
#include <cstdint>
#include <map>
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
  std::optional<std::int64_t> completed_at;      // set on entering done, cleared on leaving it
  std::optional<std::string> completed_by;
};

// What a card shows beside its own fields, gathered for a whole page in a few grouped queries.
struct TaskCounters {
  std::int64_t subtasks = 0;
  std::int64_t comments = 0;
  std::int64_t links = 0;
  std::vector<std::string> blocked_by;  // unfinished cards this one waits for
};

struct TaskComment {
  std::string id;
  std::string task_id;
  std::string member_id;
  std::string body_md;
  std::string mentions_json = "[]";
  std::optional<std::string> attachments_json;
  std::int64_t ts = 0;
};

struct TaskActivity {
  std::string id;
  std::string task_id;
  std::string kind;
  std::string payload_json = "{}";
  std::optional<std::string> actor_member_id;
  std::int64_t ts = 0;
};

// A link seen from one card: `linked_task_id` is the other card, whichever side created it.
struct TaskLink {
  std::string id;
  std::string task_id;
  std::string linked_task_id;
  std::string kind;
  std::optional<std::string> linked_title;
};

struct TaskArtifact {
  std::string id;
  std::string task_id;
  std::string upload_key;
  std::string name;
  std::int64_t version = 1;
  std::optional<std::string> created_by;
  std::int64_t created_at = 0;
};

class TaskStore {
 public:
  explicit TaskStore(Database& db) : db_(db) {}
  // A new card goes after the last top-level card of its column.
  Task create(const std::string& workspace_id, const std::string& title, const std::string& status,
              const std::vector<std::string>& assignees, const std::optional<std::string>& parent_id,
              const std::string& created_by);
  std::optional<Task> find(const std::string& task_id);
  // The card of this workspace, or nothing (another team's ids are unknown here).
  std::optional<Task> find_in(const std::string& workspace_id, const std::string& task_id);
  // Writes every editable field of `t` and bumps its updated_at (returned in `t`).
  void save(Task& t);
  std::map<std::string, TaskCounters> counters(const std::vector<std::string>& task_ids);
  std::vector<Task> subtasks(const std::string& task_id);
  // The card and every card below it, parents first.
  std::vector<std::string> with_descendants(const std::string& task_id);
  // Removes the cards and everything they hold; answers the upload keys of their deliverables.
  std::vector<std::string> remove(const std::vector<std::string>& task_ids);
  // Top-level cards of a column, in board order (position, then creation).
  std::vector<Task> column(const std::string& workspace_id, const std::string& status);
  // Cards of the goals, subtasks included.
  std::vector<Task> of_goals(const std::string& workspace_id);

  TaskComment add_comment(const std::string& workspace_id, const std::string& task_id,
                          const std::string& member_id, const std::string& body_md,
                          const std::vector<std::string>& mentions);
  std::vector<TaskComment> comments(const std::string& task_id);  // oldest first
  std::optional<TaskComment> find_comment(const std::string& task_id, const std::string& comment_id);
  void delete_comment(const std::string& comment_id);

  void add_activity(const std::string& task_id, const std::string& kind, const std::string& payload_json,
                    const std::optional<std::string>& actor_member_id);
  std::vector<TaskActivity> activity(const std::string& task_id, std::size_t limit);  // newest first

  // Nothing when the same link exists already (either direction).
  std::optional<TaskLink> add_link(const std::string& task_id, const std::string& linked_task_id,
                                   const std::string& kind, const std::string& created_by);
  std::vector<TaskLink> links(const std::string& task_id);  // both directions, oldest first
  std::optional<TaskLink> find_link(const std::string& task_id, const std::string& link_id);
  void delete_link(const std::string& link_id);

  // The same name on the same card becomes its next version.
  TaskArtifact add_artifact(const std::string& task_id, const std::string& upload_key,
                            const std::string& name, const std::string& created_by);
  std::vector<TaskArtifact> artifacts(const std::string& task_id);  // by name, then version
  std::optional<TaskArtifact> find_artifact(const std::string& task_id, const std::string& artifact_id);
  void delete_artifact(const std::string& artifact_id);
  // Whether some card of this workspace carries the upload as a deliverable.
  bool carries_upload(const std::string& workspace_id, const std::string& upload_key);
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
