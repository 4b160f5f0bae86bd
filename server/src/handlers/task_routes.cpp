// The board: cards with their sub-cards, comments, assignees, labels, links and deliverables. Every write
// is refused to guests and spectators here, checks that each id it names belongs to the caller's team
// (another team's ids answer 404), and announces itself in the transaction of the change.
#include <algorithm>
#include <cmath>

#include "server/app/task_changes.hpp"
#include "server/app/validate.hpp"
#include "server/app/views.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::size_t kMaxTaskTitle = 200;
// Counted with utf8_length, so 20000 two-byte letters fit although they take 40000 bytes.
constexpr std::size_t kMaxTaskBody = 20000;
constexpr std::size_t kMaxComment = 10000;
constexpr std::size_t kMaxLabels = 20;
constexpr std::size_t kMaxLabelChars = 40;
constexpr std::size_t kMaxAssignees = 20;
// Limits only the activity list of the detail view; comments, links and sub-cards are not cut
// there.
constexpr std::size_t kActivityShown = 50;

// The write handlers call this before they read the body, so a guest gets guest_read_only even
// when the body is invalid too.
const Identity& task_writer(const Call& c) {
  const auto& id = c.member();
  if (id.role == "guest") throw ApiError(403, "guest_read_only");
  return id;
}

// Returns a copy: changes to it reach the database only through s.tasks.save. Handlers that change
// the card call this inside their transaction, so they work from the row as it is then.
Task card(Services& s, const Identity& id, const std::string& task_id) {
  auto t = s.tasks.find_in(id.workspace_id, task_id);
  if (!t) throw ApiError(404, "not_found");
  return *t;
}

// Parsing with exceptions off turns broken JSON into a value that is not an array, so the result
// is an empty list instead of a throw. Entries that are not strings are skipped, and a caller that
// writes the list back drops them for good.
std::vector<std::string> assignee_list(const Task& t) {
  std::vector<std::string> out;
  auto list = json::parse(t.assignees_json, nullptr, false);
  if (list.is_array())
    for (const auto& v : list)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// A null, which stands for a missing field, fails the string test. An unknown id and one from
// another team both answer 400 member_not_found, so the caller cannot tell them apart.
std::string team_member(Services& s, const Identity& id, const json& value) {
  if (!value.is_string()) throw ApiError(400, "validation", {{"field", "memberId"}});
  auto m = s.workspaces.member(value.get<std::string>());
  if (!m || m->workspace_id != id.workspace_id) throw ApiError(400, "member_not_found");
  return m->id;
}

std::string stage_field(const json& body) {
  auto status = text_field(body, "status", 40);
  if (!is_board_stage(status)) throw ApiError(400, "validation", {{"field", "status"}});
  return status;
}

// A due date is a calendar day: any time given is kept as sent (the client sends midnight UTC).
std::optional<std::int64_t> due_field(const json& value) {
  // An empty result means only "clear the date"; bad input throws, so callers can assign the
  // result directly.
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw ApiError(400, "validation", {{"field", "dueAt"}});
  auto ms = parse_iso8601(value.get<std::string>());
  if (!ms) throw ApiError(400, "validation", {{"field", "dueAt"}});
  return ms;
}

// Gathers all that the card's detail view shows in one answer. Sub-cards are cut down to id, title
// and status, so their own details need a request of their own.
json detail_json(Services& s, const Identity& id, const Task& t) {
  json subtasks = json::array();
  for (const auto& sub : s.tasks.subtasks(t.id))
    subtasks.push_back({{"id", sub.id}, {"title", sub.title}, {"status", sub.status}});
  json comments = json::array();
  for (const auto& c : s.tasks.comments(t.id)) comments.push_back(task_comment_json(c));
  json activity = json::array();
  for (const auto& a : s.tasks.activity(t.id, kActivityShown))
    activity.push_back({{"id", a.id},
                        {"kind", a.kind},
                        {"payload", json::parse(a.payload_json, nullptr, false)},
                        {"actorMemberId", a.actor_member_id ? json(*a.actor_member_id) : json(nullptr)},
                        {"ts", iso8601(a.ts)}});
  json links = json::array();
  for (const auto& l : s.tasks.links(t.id)) {
    json link = {{"id", l.id}, {"kind", l.kind}, {"linkedTaskId", l.linked_task_id}};
    // The title is optional in the link record, and without it the "linked" key is left out rather
    // than sent as null.
    if (l.linked_title) link["linked"] = {{"title", *l.linked_title}};
    links.push_back(std::move(link));
  }
  // Spectators can reach this view, so their flag is passed on to task_json. The write routes pass
  // a plain false.
  return {{"task", task_json(s, t, id.spectator)},
          {"subtasks", subtasks},
          {"comments", comments},
          {"activity", activity},
          {"links", links}};
}

// Copes with an upload record that is not found: the type falls back to application/octet-stream,
// the size to 0, and the address uses the artifact's own name. When the record exists, its name
// goes into the address while "name" still shows the artifact's.
json artifact_json(Services& s, const TaskArtifact& a) {
  auto up = s.uploads.find(a.upload_key);
  std::string handle;
  if (a.created_by) handle = member_label(s, *a.created_by).handle;
  auto name = up ? up->name : a.name;
  return {{"id", a.id},
          {"name", a.name},
          {"contentType", up ? up->content_type : "application/octet-stream"},
          {"size", up ? up->size : 0},
          {"url", "/api/files/" + a.upload_key + "/" + percent_encode(name)},
          {"version", a.version},
          {"createdBy", a.created_by ? json(*a.created_by) : json(nullptr)},
          {"createdByHandle", handle.empty() ? json(nullptr) : json(handle)}};
}

// Does nothing for an unknown member, for one whose kind is not "user", or for people who assign
// themselves. It stores the notification first, because the event carries the stored record, and
// names that one member in the event's scope.
void notify_assigned(Services& s, const Task& t, const std::string& member_id, const std::string& actor) {
  auto who = s.workspaces.member(member_id);
  if (!who || who->kind != "user" || member_id == actor) return;
  auto by = member_label(s, actor);
  Notification n;
  n.workspace_id = t.workspace_id;
  n.member_id = member_id;
  n.kind = "task_assigned";
  n.title = (by.name.empty() ? std::string("Someone") : by.name) + " assigned you a task";
  n.body = shortened(t.title, 140);
  n.link = "/board?task=" + t.id;
  n.task_id = t.id;
  n.created_at = now_ms();
  auto stored = s.notifications.add(std::move(n));
  s.hub.publish(EventScope{t.workspace_id, "", {member_id}, false, true},
                {{"type", "notification.new"}, {"notification", notification_json(stored)}});
}

Response create_task(Services& s, Call& c) {
  const auto& id = task_writer(c);
  auto body = c.body();
  auto title = text_field(body, "title", kMaxTaskTitle);
  std::optional<std::string> parent_id;
  if (auto it = body.find("parentId"); it != body.end() && !it->is_null()) {
    if (!it->is_string()) throw ApiError(400, "validation", {{"field", "parentId"}});
    // Going through card() refuses a parent from another team before anything is written.
    parent_id = card(s, id, it->get<std::string>()).id;
  }
  // A missing status and a null one both mean "backlog"; any other value must pass stage_field.
  std::string status = body.contains("status") && !body["status"].is_null() ? stage_field(body) : "backlog";
  std::vector<std::string> assignees;
  if (auto it = body.find("assignees"); it != body.end() && !it->is_null()) {
    // The limit counts entries as sent, before repeats are dropped, so 21 copies of one id are
    // refused although they name a single member.
    if (!it->is_array() || it->size() > kMaxAssignees)
      throw ApiError(400, "validation", {{"field", "assignees"}});
    for (const auto& v : *it) {
      auto m = team_member(s, id, v);
      if (std::find(assignees.begin(), assignees.end(), m) == assignees.end()) assignees.push_back(m);
    }
  }
  auto tx = s.db.transaction();
  auto t = s.tasks.create(id.workspace_id, title, status, assignees, parent_id, id.member_id);
  s.tasks.add_activity(t.id, "created", "{}", id.member_id);
  announce_task(s, "task.new", t);
  // The parent's view includes its sub-cards, so it is announced as changed as well.
  if (parent_id) announce_task_changed(s, id.workspace_id, *parent_id);
  auto answer = task_json(s, t, false);
  tx.commit();
  return Response::json_body({{"task", answer}}, 201);
}

// Changes only the fields present in the body. They are applied one after another to the local
// copy and stored by a single save; a bad field throws before commit is reached, even if activity
// for an earlier field was already added.
Response update_task(Services& s, Call& c) {
  const auto& id = task_writer(c);
  auto body = c.body();
  auto tx = s.db.transaction();
  auto t = card(s, id, c.param("id"));
  // Kept because apply_status works on t itself, and the test after the save needs to know whether
  // the card moved to another stage.
  auto before_status = t.status;
  if (body.contains("title")) {
    auto title = text_field(body, "title", kMaxTaskTitle);
    if (title != t.title) {
      // Recorded before t.title is replaced, since the entry needs both names. Sending "Draft" for
      // a card already called "Draft" adds no entry.
      s.tasks.add_activity(t.id, "renamed", json({{"from", t.title}, {"to", title}}).dump(), id.member_id);
      t.title = title;
    }
  }
  if (auto it = body.find("bodyMd"); it != body.end()) {
    if (it->is_null()) {
      t.body_md.reset();
    } else {
      if (!it->is_string()) throw ApiError(400, "validation", {{"field", "bodyMd"}});
      auto text = it->get<std::string>();
      if (utf8_length(text) > kMaxTaskBody || !valid_utf8(text))
        throw ApiError(400, "validation", {{"field", "bodyMd"}});
      t.body_md = text;
    }
  }
  if (body.contains("status")) apply_status(s, t, stage_field(body), id.member_id);
  if (auto it = body.find("position"); it != body.end()) {
    // Within 1e12 either way, doubles still lie about 0.0001 apart or closer, which leaves room to
    // place a card between two neighbours. A larger value, or one that is not finite, is refused.
    if (!it->is_number() || !std::isfinite(it->get<double>()) || std::fabs(it->get<double>()) > 1e12)
      throw ApiError(400, "validation", {{"field", "position"}});
    t.position = it->get<double>();
  }
  if (auto it = body.find("progress"); it != body.end()) {
    // Only whole numbers pass, so 50 is taken and 50.0 is refused. Both 0 and 100 are allowed.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 100)
      throw ApiError(400, "validation", {{"field", "progress"}});
    apply_progress(s, t, it->get<std::int64_t>(), id.member_id);
  }
  if (auto it = body.find("dueAt"); it != body.end()) t.due_at = due_field(*it);
  if (auto it = body.find("goalId"); it != body.end()) {
    if (it->is_null()) {
      t.goal_id.reset();
    } else {
      // A goal of another team gets the same validation answer as one that does not exist.
      if (!it->is_string() || !s.goals.find_in(id.workspace_id, it->get<std::string>()))
        throw ApiError(400, "validation", {{"field", "goalId"}});
      t.goal_id = it->get<std::string>();
    }
  }
  s.tasks.save(t);
  announce_task(s, "task.updated", t);
  // Runs after save, so the new position is part of what it looks at, and it works on the stage
  // the card has now, not the one it left.
  if (body.contains("position") || before_status != t.status)
    renumber_if_crowded(s, id.workspace_id, t.status);
  // Renumbering can change the stored position behind t, so the answer is built from a fresh read.
  auto fresh = s.tasks.find(t.id).value_or(t);
  auto answer = task_json(s, fresh, false);
  tx.commit();
  return Response::json_body({{"task", answer}});
}

// Works in two steps: the rows go in a transaction, then the files are discarded. The keys are
// declared outside the block because they must outlive it.
Response delete_task(Services& s, Call& c) {
  const auto& id = task_writer(c);
  std::vector<std::string> keys;
  {
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    auto ids = s.tasks.with_descendants(t.id);
    // Cards linked to the removed ones lose a link: their counters change.
    std::vector<std::string> linked;
    // Links have to be read before the removal, while they still exist. Links between two removed
    // cards are skipped, since neither end is left to update.
    for (const auto& removed : ids)
      for (const auto& l : s.tasks.links(removed))
        if (std::find(ids.begin(), ids.end(), l.linked_task_id) == ids.end())
          linked.push_back(l.linked_task_id);
    keys = s.tasks.remove(ids);
    for (const auto& removed : ids)
      s.hub.publish(team_scope(id.workspace_id), {{"type", "task.deleted"}, {"taskId", removed}});
    if (t.parent_id) linked.push_back(*t.parent_id);
    // unique drops only equal neighbours, so the list is sorted first. If two removed cards were
    // linked to X and the parent is P, then X, X, P becomes P, X and each is announced once.
    std::sort(linked.begin(), linked.end());
    linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
    for (const auto& other : linked) announce_task_changed(s, id.workspace_id, other);
    tx.commit();
  }
  // Left until after the commit: files cannot be brought back, so discarding them earlier could
  // leave cards that point at nothing if the commit failed.
  discard_uploads(s, keys);
  return Response::no_content();
}

}  // namespace

void add_task_routes(Router& r, Services& s) {
  r.add("GET", "/api/board-stages", Access::Viewer, [](Call& c) {
    c.member();
    json stages = json::array();
    double position = 1;
    // Positions come from the order of board_stages(), counted from 1.
    for (const auto& [stage, title] : board_stages())
      stages.push_back({{"stage", stage}, {"title", title}, {"position", position++}});
    return Response::json_body({{"stages", stages}});
  });

  r.add("POST", "/api/tasks", Access::User, [&s](Call& c) { return create_task(s, c); });

  r.add("GET", "/api/tasks/{id}", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    return Response::json_body(detail_json(s, id, card(s, id, c.param("id"))));
  });

  r.add("PATCH", "/api/tasks/{id}", Access::User, [&s](Call& c) { return update_task(s, c); });
  r.add("DELETE", "/api/tasks/{id}", Access::User, [&s](Call& c) { return delete_task(s, c); });

  r.add("POST", "/api/tasks/{id}/comments", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    auto body = c.body();
    auto text = text_field(body, "bodyMd", kMaxComment);
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    auto comment = add_task_comment(s, t, id.member_id, text);
    tx.commit();
    return Response::json_body({{"comment", task_comment_json(comment)}}, 201);
  });

  r.add("DELETE", "/api/tasks/{id}/comments/{commentId}", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    // Looked up within the card, so a comment id that belongs to another card answers 404.
    auto comment = s.tasks.find_comment(t.id, c.param("commentId"));
    if (!comment) throw ApiError(404, "not_found");
    if (comment->member_id != id.member_id && id.role != "admin") throw ApiError(403, "unauthorized");
    s.tasks.delete_comment(comment->id);
    // The first event lets clients drop the comment itself; the second refreshes the card that
    // held it.
    s.hub.publish(team_scope(id.workspace_id),
                  {{"type", "task.comment.deleted"}, {"taskId", t.id}, {"commentId", comment->id}});
    announce_task_changed(s, id.workspace_id, t.id);
    tx.commit();
    return Response::no_content();
  });

  r.add("POST", "/api/tasks/{id}/assignees", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    auto body = c.body();
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    // A missing memberId is passed as null, which team_member turns into a validation error.
    auto member = team_member(s, id, body.contains("memberId") ? body["memberId"] : json());
    auto list = assignee_list(t);
    // Assigning someone who is already on the card succeeds with the unchanged card: no activity,
    // no events and no second notification. The limit is therefore checked only when the list
    // would really grow.
    if (std::find(list.begin(), list.end(), member) == list.end()) {
      if (list.size() >= kMaxAssignees) throw ApiError(400, "validation", {{"field", "memberId"}});
      list.push_back(member);
      t.assignees_json = json(list).dump();
      s.tasks.add_activity(t.id, "assigned", json({{"memberId", member}}).dump(), id.member_id);
      s.tasks.save(t);
      // Assigning never wakes a bot: only a comment that mentions it does.
      s.hub.publish(team_scope(id.workspace_id),
                    {{"type", "task.assigned"}, {"taskId", t.id}, {"memberId", member}});
      announce_task(s, "task.updated", t);
      notify_assigned(s, t, member, id.member_id);
    }
    auto answer = task_json(s, t, false);
    tx.commit();
    return Response::json_body({{"task", answer}});
  });

  r.add("DELETE", "/api/tasks/{id}/assignees/{memberId}", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    // Checked against the card's own list and not through team_member, so an id can still be taken
    // off when it no longer belongs to a member of the team.
    auto member = c.param("memberId");
    auto list = assignee_list(t);
    if (std::find(list.begin(), list.end(), member) == list.end()) throw ApiError(404, "not_found");
    // Removes each copy of the id, so a stored list that held it twice ends up without it.
    std::erase(list, member);
    t.assignees_json = json(list).dump();
    s.tasks.add_activity(t.id, "unassigned", json({{"memberId", member}}).dump(), id.member_id);
    s.tasks.save(t);
    s.hub.publish(team_scope(id.workspace_id),
                  {{"type", "task.unassigned"}, {"taskId", t.id}, {"memberId", member}});
    announce_task(s, "task.updated", t);
    tx.commit();
    return Response::no_content();
  });

  r.add("PUT", "/api/tasks/{id}/labels", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    auto body = c.body();
    auto it = body.find("labels");
    // The array replaces the whole set, and an empty one clears it. The limit counts labels as
    // sent, before repeats are dropped.
    if (it == body.end() || !it->is_array() || it->size() > kMaxLabels)
      throw ApiError(400, "validation", {{"field", "labels"}});
    std::vector<std::string> labels;
    for (const auto& v : *it) {
      if (!v.is_string()) throw ApiError(400, "validation", {{"field", "labels"}});
      // Trimmed before the other checks, so " bug " and "bug" count as one label and a label made
      // of spaces is refused as empty.
      auto label = trim(v.get<std::string>());
      if (label.empty() || utf8_length(label) > kMaxLabelChars || !valid_utf8(label))
        throw ApiError(400, "validation", {{"field", "labels"}});
      if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
    }
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    auto stored = json(labels).dump();
    // Compares the serialized text, so order counts: changing "a, b" to "b, a" is stored and
    // announced, while sending the same list again does nothing.
    if (stored != t.labels_json) {
      t.labels_json = stored;
      s.tasks.add_activity(t.id, "labels_changed", json({{"labels", labels}}).dump(), id.member_id);
      s.tasks.save(t);
      announce_task(s, "task.updated", t);
    }
    auto answer = task_json(s, t, false);
    tx.commit();
    return Response::json_body({{"task", answer}});
  });

  r.add("POST", "/api/tasks/{id}/links", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    auto body = c.body();
    auto linked_id = text_field(body, "linkedTaskId", 64);
    std::string kind = body.contains("kind") ? text_field(body, "kind", 20) : "relates";
    if (kind != "relates" && kind != "blocked_by") throw ApiError(400, "validation", {{"field", "kind"}});
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    // The second card's team is checked just below; this line only keeps a card from being linked
    // to itself.
    if (linked_id == t.id) throw ApiError(400, "validation", {{"field", "linkedTaskId"}});
    auto other = card(s, id, linked_id);
    auto link = s.tasks.add_link(t.id, other.id, kind, id.member_id);
    // An empty result from add_link is reported as a conflict. The throw comes before the activity
    // entry, so the history shows only links that were made.
    if (!link) throw ApiError(409, "link_exists");
    s.tasks.add_activity(t.id, "link_added", json({{"linkedTaskId", other.id}, {"kind", kind}}).dump(),
                         id.member_id);
    // A link shows up in the counters of both cards, so both are announced, here and when it is
    // removed.
    announce_task_changed(s, id.workspace_id, t.id);
    announce_task_changed(s, id.workspace_id, other.id);
    tx.commit();
    return Response::json_body({{"link",
                                 {{"id", link->id},
                                  {"kind", kind},
                                  {"linkedTaskId", other.id},
                                  {"linked", {{"title", other.title}}}}}},
                               201);
  });

  r.add("DELETE", "/api/tasks/{id}/links/{linkId}", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    auto link = s.tasks.find_link(t.id, c.param("linkId"));
    if (!link) throw ApiError(404, "not_found");
    s.tasks.delete_link(link->id);
    s.tasks.add_activity(t.id, "link_removed", json({{"linkedTaskId", link->linked_task_id}}).dump(),
                         id.member_id);
    announce_task_changed(s, id.workspace_id, t.id);
    announce_task_changed(s, id.workspace_id, link->linked_task_id);
    tx.commit();
    return Response::no_content();
  });

  r.add("GET", "/api/tasks/{id}/artifacts", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    auto t = card(s, id, c.param("id"));
    json list = json::array();
    for (const auto& a : s.tasks.artifacts(t.id)) list.push_back(artifact_json(s, a));
    return Response::json_body({{"artifacts", list}});
  });

  r.add("POST", "/api/tasks/{id}/artifacts", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    card(s, id, c.param("id"));  // before taking the bytes: an unknown card stores nothing
    // The upload is received before the transaction opens, so a slow client does not keep one open
    // while its bytes arrive.
    auto up = receive_upload(s, id, c.req);
    auto tx = s.db.transaction();
    // The card may have been deleted while the upload came in, so the check made above has to be
    // repeated here.
    auto t = s.tasks.find_in(id.workspace_id, c.param("id"));
    if (!t) {
      // Nothing was written in this transaction; committing only ends it before the stored upload
      // is discarded.
      tx.commit();
      discard_uploads(s, {up.key});
      throw ApiError(404, "not_found");
    }
    // Done in the same transaction as the artifact, so the upload is not marked attached without
    // an artifact that uses it.
    s.uploads.mark_attached({up.key});
    auto art = add_task_artifact(s, *t, up, id.member_id);
    auto answer = artifact_json(s, art);
    tx.commit();
    return Response::json_body({{"artifact", answer}}, 201);
  });

  r.add("DELETE", "/api/tasks/{id}/artifacts/{artifactId}", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    std::string key;
    {
      auto tx = s.db.transaction();
      auto t = card(s, id, c.param("id"));
      auto art = s.tasks.find_artifact(t.id, c.param("artifactId"));
      if (!art) throw ApiError(404, "not_found");
      // An artifact with no recorded author matches no member id, so only an admin can delete it.
      if (art->created_by != id.member_id && id.role != "admin") throw ApiError(403, "unauthorized");
      s.tasks.delete_artifact(art->id);
      s.tasks.save(t);
      announce_task(s, "task.updated", t);
      // Carried out of the block so that the file is discarded only after the commit.
      key = art->upload_key;
      tx.commit();
    }
    discard_uploads(s, {key});
    return Response::no_content();
  });

  // Everything below is registered only in development; new routes meant for every setting must go
  // above this line.
  if (!s.settings.dev) return;
  // Development: backdate a card, link it to a goal or give it a verdict, as the engine and seeds do.
  r.add("POST", "/api/dev/tasks/{id}", Access::User, [&s](Call& c) {
    const auto& id = task_writer(c);
    auto body = c.body();
    auto tx = s.db.transaction();
    auto t = card(s, id, c.param("id"));
    // Any value that is not a string, null included, clears the goal.
    if (auto it = body.find("goalId"); it != body.end())
      t.goal_id = it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
    if (auto it = body.find("completedBy"); it != body.end() && it->is_string())
      t.completed_by = it->get<std::string>();
    s.tasks.save(t);
    if (auto it = body.find("verification"); it != body.end() && it->is_object())
      s.tasks.set_verification(t.id, it->dump());
    if (auto it = body.find("updatedAt"); it != body.end() && it->is_string()) {
      auto ms = parse_iso8601(it->get<std::string>());
      if (!ms) throw ApiError(400, "validation", {{"field", "updatedAt"}});
      // Written directly and after save, so nothing that save stores can replace the backdated
      // time.
      s.db.exec("UPDATE tasks SET updated_at = ? WHERE id = ?", {*ms, t.id});
    }
    announce_task_changed(s, id.workspace_id, t.id);
    // The verdict and the date were written past t, so the card is read again for the answer.
    auto answer = task_json(s, s.tasks.find(t.id).value_or(t), false);
    tx.commit();
    return Response::json_body({{"task", answer}});
  });
}

}  // namespace brindlow::server
