/*
 * Applies changes to board tasks and publishes them to the team. The status and progress helpers
 * alter only the Task passed in and log an activity row, so their caller still has to save and
 * announce it. The comment, artifact and renumbering functions store their own changes and publish
 * the events themselves. Task events are built in announce_task, which sends them with the scope
 * from team_scope.
 */
#include "server/app/task_changes.hpp"

#include <algorithm>

#include "server/app/validate.hpp"
#include "server/app/views.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

const std::vector<std::pair<std::string, std::string>>& board_stages() {
  static const std::vector<std::pair<std::string, std::string>> stages = {{"backlog", "Backlog"},
                                                                          {"in_progress", "In progress"},
                                                                          {"blocked", "Blocked"},
                                                                          {"review", "Review"},
                                                                          {"done", "Done"}};
  return stages;
}

bool is_board_stage(const std::string& status) {
  const auto& stages = board_stages();
  return std::any_of(stages.begin(), stages.end(), [&](const auto& st) { return st.first == status; });
}

// The third field names single members. It stays empty here for the whole team, while
// add_task_comment fills it with one member to deliver a notification.
EventScope team_scope(const std::string& workspace_id) {
  return EventScope{workspace_id, "", {}, false, true};
}

void announce_task(Services& s, const std::string& type, const Task& t) {
  // Team events also reach spectators' connections: they carry the verdict without its reasoning.
  s.hub.publish(team_scope(t.workspace_id), {{"type", type}, {"task", task_json(s, t, true)}});
}

void announce_task_changed(Services& s, const std::string& workspace_id, const std::string& task_id) {
  // The task is read again so that the event shows stored values, not a copy held by the caller.
  // An id not found in this workspace sends nothing.
  if (auto t = s.tasks.find_in(workspace_id, task_id)) announce_task(s, "task.updated", *t);
}

void apply_status(Services& s, Task& t, const std::string& status, const std::optional<std::string>& actor) {
  // Setting the same status again leaves no trace: a second "done" keeps the first completion time
  // and person.
  if (status == t.status) return;
  // Logged before t.status is overwritten below, because "from" is read from it.
  s.tasks.add_activity(t.id, "status_changed", json({{"from", t.status}, {"to", status}}).dump(), actor);
  if (status == "done") {
    t.completed_at = now_ms();
    t.completed_by = actor;
  } else {
    // Leaving "done" forgets the completion, so a card moved back to "review" carries neither time
    // nor person.
    t.completed_at.reset();
    t.completed_by.reset();
  }
  t.status = status;
}

void apply_progress(Services& s, Task& t, std::int64_t progress, const std::optional<std::string>& actor) {
  if (progress == t.progress) return;
  s.tasks.add_activity(t.id, "progress_changed", json({{"to", progress}}).dump(), actor);
  t.progress = progress;
}

namespace {
json comment_json(const TaskComment& c) {
  json j = {{"id", c.id},
            {"taskId", c.task_id},
            {"memberId", c.member_id},
            {"bodyMd", c.body_md},
            {"mentions", json::parse(c.mentions_json, nullptr, false)},
            {"ts", iso8601(c.ts)}};
  // The key is left out altogether when the comment has no attachments.
  if (c.attachments_json) j["attachmentsJson"] = json::parse(*c.attachments_json, nullptr, false);
  return j;
}
}  // namespace

json task_comment_json(const TaskComment& c) {
  return comment_json(c);
}

TaskComment add_task_comment(Services& s, const Task& t, const std::string& author_member_id,
                             const std::string& body_md) {
  // Mentions are read from the text here, whatever the client claims: "@everyone" means every person and
  // agent of the team but the author.
  auto handles = mention_handles(body_md);
  std::vector<std::string> mentions;
  bool everyone = std::find(handles.begin(), handles.end(), "everyone") != handles.end();
  if (everyone) {
    for (const auto& h : s.workspaces.humans(t.workspace_id)) mentions.push_back(h.member_id);
    for (const auto& a : s.workspaces.agents(t.workspace_id)) mentions.push_back(a.member_id);
  } else {
    mentions = s.workspaces.members_by_handles(t.workspace_id, handles);
  }
  // Also covers authors who mention themselves by handle.
  std::erase(mentions, author_member_id);
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(mentions.begin(), mentions.end());
  mentions.erase(std::unique(mentions.begin(), mentions.end()), mentions.end());

  auto comment = s.tasks.add_comment(t.workspace_id, t.id, author_member_id, body_md, mentions);
  s.tasks.add_activity(t.id, "comment", "{}", author_member_id);
  s.hub.publish(team_scope(t.workspace_id),
                {{"type", "task.comment.new"}, {"taskId", t.id}, {"comment", comment_json(comment)}});
  // The card goes out again because its JSON holds the comment count, which has just changed.
  announce_task_changed(s, t.workspace_id, t.id);

  // The people who follow the card hear about it: whoever it mentions, its human assignees and its
  // creator; never the author.
  std::vector<std::string> recipients = mentions;
  // Parsing without exceptions turns malformed text into a discarded value, which is_array()
  // refuses: such a card simply has no assignees to notify.
  auto assignees = json::parse(t.assignees_json, nullptr, false);
  if (assignees.is_array())
    for (const auto& a : assignees)
      if (a.is_string()) recipients.push_back(a.get<std::string>());
  if (t.created_by) recipients.push_back(*t.created_by);
  // One notification per person: with m2 and m3 mentioned, m2 assigned and m3 the creator, the
  // list shrinks from four entries to two.
  std::sort(recipients.begin(), recipients.end());
  recipients.erase(std::unique(recipients.begin(), recipients.end()), recipients.end());
  auto author = member_label(s, author_member_id);
  for (const auto& member : recipients) {
    // The author is already out of the mentions but can come back as assignee or creator.
    if (member == author_member_id) continue;
    auto who = s.workspaces.member(member);
    // Agents end here, as do members that can't be found or belong to another workspace.
    if (!who || who->kind != "user" || who->workspace_id != t.workspace_id) continue;
    Notification n;
    n.workspace_id = t.workspace_id;
    n.member_id = member;
    n.kind = "task_comment";
    n.title = (author.name.empty() ? std::string("Someone") : author.name) + " · " + t.title;
    n.body = shortened(body_md, 140);
    n.link = "/board?task=" + t.id;
    n.task_id = t.id;
    n.created_at = comment.ts;
    // Stored first, so that the event carries the notification as the store returned it.
    auto stored = s.notifications.add(std::move(n));
    s.hub.publish(EventScope{t.workspace_id, "", {member}, false, true},
                  {{"type", "notification.new"}, {"notification", notification_json(stored)}});
  }

  auto observers = s.task_comment_observers;
  // The comment, task and observers are captured by value, since the callback may run after this
  // function's arguments are gone. Services is held by reference and must outlive it. The try sits
  // inside the loop so that one failing observer doesn't keep the next from being called.
  s.db.after_commit([&s, comment, t, observers] {
    for (const auto& observe : observers) {
      try {
        observe(comment, t);
      } catch (const std::exception&) {
        // A bot that cannot take the comment must not undo it: the comment is stored and announced.
      }
    }
  });
  return comment;
}

TaskArtifact add_task_artifact(Services& s, const Task& t, const Upload& up, const std::string& member_id) {
  auto art = s.tasks.add_artifact(t.id, up.key, up.name, member_id);
  // The caller's Task stays as it was; the copy is what gets saved and announced.
  Task changed = t;
  s.tasks.save(changed);
  announce_task(s, "task.updated", changed);
  return art;
}

// Works on the column in the order the store returns it: the index becomes the new position.
// Positions 1, 1.5, 1.5, 4 become 1, 2, 3, 4, and only the two middle cards are saved and
// announced.
void renumber_if_crowded(Services& s, const std::string& workspace_id, const std::string& status) {
  auto column = s.tasks.column(workspace_id, status);
  bool crowded = false;
  for (std::size_t i = 1; i < column.size() && !crowded; ++i)
    crowded = column[i].position - column[i - 1].position < kMinPositionGap;
  if (!crowded) return;
  for (std::size_t i = 0; i < column.size(); ++i) {
    auto& t = column[i];
    double wanted = static_cast<double>(i + 1);
    // Exact comparison works here, since small whole numbers have exact doubles.
    if (t.position == wanted) continue;
    t.position = wanted;
    s.tasks.save(t);
    announce_task(s, "task.updated", t);
  }
}

}  // namespace brindlow::server
