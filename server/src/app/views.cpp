/*
 * Builds the JSON that clients receive from stored records. Most optional values appear as null
 * when unset, but a few keys are left out instead, so readers have to handle both. me_json and the
 * task views that take Services fetch further data themselves; the other functions use nothing but
 * their arguments. The spectator flag decides how much of a task's verification is shown.
 */
#include "server/app/views.hpp"

#include "server/util/time.hpp"

namespace brindlow::server {

json opt_time(const std::optional<std::int64_t>& ms) {
  return ms ? json(iso8601(*ms)) : json(nullptr);
}

namespace {
json opt(const std::optional<std::string>& v) {
  return v ? json(*v) : json(nullptr);
}
}  // namespace

json user_json(const User& u) {
  return {{"id", u.id},
          {"name", u.name},
          {"handle", u.handle},
          {"email", u.email},
          {"emailVerified", u.email_verified},
          {"uiLanguage", opt(u.ui_language)},
          {"avatarUrl", opt(u.avatar_url)},
          {"statusEmoji", opt(u.status_emoji)},
          {"statusText", opt(u.status_text)},
          {"statusExpiresAt", opt_time(u.status_expires_at)}};
}

json workspace_entry_json(const Workspace& w, const std::string& role) {
  return {{"id", w.id},
          {"name", w.name},
          {"handle", w.handle},
          {"role", role},
          {"mission", opt(w.mission)},
          {"budgetUsdMonth", w.budget_usd_month ? json(*w.budget_usd_month) : json(nullptr)}};
}

json me_json(Services& s, const Identity& id) {
  // The placeholder has the same keys as user_json, so a client can read both the same way. A key
  // added there has to be added here too.
  if (id.spectator) {
    // A spectator has no account: a placeholder user and the watched workspace only.
    auto ws = s.workspaces.find(id.workspace_id);
    json workspaces = json::array();
    // If the watched workspace can't be found, the list stays empty and the call still succeeds.
    if (ws) workspaces.push_back(workspace_entry_json(*ws, "guest"));
    return {{"user",
             {{"id", ""},
              {"name", "Spectator"},
              {"handle", ""},
              {"email", ""},
              {"emailVerified", false},
              {"uiLanguage", nullptr},
              {"avatarUrl", nullptr},
              {"statusEmoji", nullptr},
              {"statusText", nullptr},
              {"statusExpiresAt", nullptr}}},
            {"memberId", nullptr},
            {"workspaceId", id.workspace_id},
            {"workspaces", workspaces},
            {"spectator", true}};
  }
  auto user = s.accounts.find(id.user_id);
  // The identity may name an account that no longer turns up; the request then counts as not
  // signed in.
  if (!user) throw ApiError(401, "unauthenticated");
  json workspaces = json::array();
  // Lists the workspaces of all the user's memberships, each with the role held there, while
  // workspaceId below names just the one this identity is bound to.
  for (const auto& m : s.workspaces.memberships(user->id))
    workspaces.push_back(workspace_entry_json(m.workspace, m.role));
  // Empty ids mean that no workspace or member is selected, and go out as null instead of an empty
  // string.
  return {{"user", user_json(*user)},
          {"memberId", id.member_id.empty() ? json(nullptr) : json(id.member_id)},
          {"workspaceId", id.workspace_id.empty() ? json(nullptr) : json(id.workspace_id)},
          {"workspaces", workspaces},
          {"spectator", false}};
}

json conversation_summary_json(const ConversationSummary& c) {
  json j = {{"id", c.conversation.id},
            {"kind", c.conversation.kind},
            {"memberIds", c.member_ids},
            {"muted", c.muted},
            {"archived", c.conversation.archived},
            {"private", c.conversation.is_private},
            {"unreadCount", c.unread_count},
            {"unreadMentions", c.unread_mentions},
            {"lastMessageAt", opt_time(c.conversation.last_message_at)},
            {"lastReadAt", opt_time(c.last_read_at)}};
  // Unlike the times above, an unset name or topic drops its key instead of becoming null.
  if (c.conversation.name) j["name"] = *c.conversation.name;
  if (c.conversation.topic) j["topic"] = *c.conversation.topic;
  return j;
}

// Shares id, memberId, name, handle, avatarColor and kind with human_entry_json, and "kind" tells
// the two apart. The id here is the agent's own; mentions and assignees refer to memberId.
json agent_summary_json(const Agent& a) {
  return {{"id", a.id},
          {"memberId", a.member_id},
          {"name", a.name},
          {"handle", a.handle},
          {"avatarColor", a.avatar_color},
          {"status", a.status},
          {"title", a.title},
          {"brief", a.brief},
          {"kind", "agent"}};
}

// The id is that of the user account, while memberId stands for the person within the workspace.
json human_entry_json(const HumanEntry& h) {
  return {{"id", h.user_id},
          {"memberId", h.member_id},
          {"name", h.name},
          {"handle", h.handle},
          {"email", h.email},
          {"avatarUrl", opt(h.avatar_url)},
          {"avatarColor", "#2563eb"},
          {"statusEmoji", opt(h.status_emoji)},
          {"statusText", opt(h.status_text)},
          {"statusExpiresAt", opt_time(h.status_expires_at)},
          {"role", h.role},
          {"kind", "user"}};
}

// Does no lookups: the counters must already belong to this task. The list version below collects
// them.
json task_json(const Task& t, const TaskCounters& counters, bool spectator) {
  // The assignee and label columns hold JSON text. Parsing them with exceptions turned off keeps
  // one malformed row from failing the whole response.
  json j = {{"id", t.id},
            {"title", t.title},
            {"bodyMd", opt(t.body_md)},
            {"status", t.status},
            {"position", t.position},
            {"createdAt", iso8601(t.created_at)},
            {"updatedAt", iso8601(t.updated_at)},
            {"parentId", opt(t.parent_id)},
            {"assignees", json::parse(t.assignees_json, nullptr, false)},
            {"labels", json::parse(t.labels_json, nullptr, false)},
            {"progress", t.progress},
            {"dueAt", opt_time(t.due_at)},
            {"blockedBy", counters.blocked_by},
            {"subtaskCount", counters.subtasks},
            {"commentCount", counters.comments},
            {"linkCount", counters.links}};
  if (t.goal_id) j["goalId"] = *t.goal_id;
  if (t.verification_json) {
    auto verdict = json::parse(*t.verification_json, nullptr, false);
    // Text that doesn't parse, or parses to something other than an object, leaves "verification"
    // out.
    if (verdict.is_object()) {
      // The gate's reasoning may quote private work: watchers from outside see the verdict only.
      if (spectator) verdict.erase("rationale");
      j["verification"] = std::move(verdict);
    }
  }
  return j;
}

// Fetches the counters for all ids in one call instead of one per task. They are looked up by id,
// so the output keeps the order of the tasks given. No tasks give an empty array, not null.
json tasks_json(Services& s, const std::vector<Task>& tasks, bool spectator) {
  std::vector<std::string> ids;
  ids.reserve(tasks.size());
  for (const auto& t : tasks) ids.push_back(t.id);
  auto counters = s.tasks.counters(ids);
  json list = json::array();
  for (const auto& t : tasks) list.push_back(task_json(t, counters[t.id], spectator));
  return list;
}

json task_json(Services& s, const Task& t, bool spectator) {
  // Goes through the list version so that a single task looks just as it does in a list. One task
  // in means one entry out, so at(0) can't fail.
  return tasks_json(s, {t}, spectator).at(0);
}

}  // namespace brindlow::server
