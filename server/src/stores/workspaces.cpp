/*
 * Stores workspaces, their members and their agents. A members row ties either a user or an agent
 * to a workspace, and creating an agent writes both that row and an agents row pointing to it.
 * Linking a bot revives an earlier agent row or creates a new one; unlinking only stamps a time,
 * so the row stays available for a later link. Handles are picked by probing for a free one just
 * before the write, and columns are read by position through shared lists and readers.
 */
#include "server/stores/workspaces.hpp"

#include <algorithm>

#include "server/app/validate.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// Queries using this list must alias workspaces as w. read_workspace reads it by position and
// memberships continues at index 6, so adding a column here means changing both.
constexpr const char* kWorkspaceColumns =
    "w.id, w.name, w.handle, w.mission, w.budget_usd_month, w.public_view";

Workspace read_workspace(const Row& r) {
  return Workspace{r.text(0), r.text(1), r.text(2), r.opt_text(3), r.opt_real(4), r.boolean(5)};
}

// The order is that of read_agent's indexes and of Agent's members; a column added in the middle
// shifts all that follow in both.
constexpr const char* kAgentColumns =
    "id, workspace_id, member_id, name, handle, title, brief, status, avatar_color, config_json, "
    "owner_user_id, builtin, platform_bot_id, listen, budget_micros, linked_at, unlinked_at";

Agent read_agent(const Row& r) {
  return Agent{r.text(0),         r.text(1),        r.text(2),      r.text(3),  r.text(4),
               r.text(5),         r.text(6),        r.text(7),      r.text(8),  r.text(9),
               r.opt_text(10),    r.boolean(11),    r.opt_text(12), r.text(13), r.opt_integer(14),
               r.opt_integer(15), r.opt_integer(16)};
}

}  // namespace

// Takes the handle as given if it is free, else numbers it from 2: acme, acme-2, acme-3. The
// result is built in memory rather than read back, and the insert leaves out mission, budget and
// public view, so the values returned for those must agree with the column defaults.
Workspace WorkspaceStore::create(const std::string& name, const std::string& handle,
                                 const std::string& created_by) {
  auto tx = db_.transaction();
  std::string unique = handle;
  // Each try starts again from the original handle, so suffixes never pile up. Cutting it to 36
  // characters bounds the length: with "-2" the result has at most 38.
  for (int n = 2; db_.count("SELECT COUNT(*) FROM workspaces WHERE handle = ?", {unique}) > 0; ++n)
    unique = handle.substr(0, 36) + "-" + std::to_string(n);
  Workspace w{random_id("ws_"), name, unique, std::nullopt, std::nullopt, false};
  db_.exec("INSERT INTO workspaces (id, name, handle, created_by, created_at) VALUES (?, ?, ?, ?, ?)",
           {w.id, name, unique, created_by, now_ms()});
  tx.commit();
  return w;
}

std::optional<Workspace> WorkspaceStore::find(const std::string& id) {
  return db_.one<Workspace>(std::string("SELECT ") + kWorkspaceColumns + " FROM workspaces w WHERE w.id = ?",
                            {id}, read_workspace);
}

std::optional<Workspace> WorkspaceStore::find_by_handle(const std::string& handle) {
  return db_.one<Workspace>(
      std::string("SELECT ") + kWorkspaceColumns + " FROM workspaces w WHERE w.handle = ?", {handle},
      read_workspace);
}

void WorkspaceStore::set_public_view(const std::string& workspace_id, bool on) {
  db_.exec("UPDATE workspaces SET public_view = ? WHERE id = ?",
           {static_cast<std::int64_t>(on), workspace_id});
}

void WorkspaceStore::set_settings(const std::string& workspace_id, const std::optional<std::string>& mission,
                                  const std::optional<double>& budget_usd_month) {
  // Both columns are overwritten on each call. An absent value does not mean "keep the stored
  // one", so a caller changing one setting must pass the other as well.
  db_.exec("UPDATE workspaces SET mission = ?, budget_usd_month = ? WHERE id = ?",
           {db_opt(mission), db_opt(budget_usd_month), workspace_id});
}

std::string WorkspaceStore::add_user(const std::string& workspace_id, const std::string& user_id,
                                     const std::string& role) {
  auto existing = member_of_user(workspace_id, user_id);
  // A user who already belongs keeps their row and their role; the role argument counts only when
  // a row is inserted.
  if (existing) return existing->id;
  auto id = random_id("m_");
  db_.exec(
      "INSERT INTO members (id, workspace_id, kind, user_id, role, created_at) VALUES (?, ?, 'user', ?, ?, "
      "?)",
      {id, workspace_id, user_id, role, now_ms()});
  return id;
}

// Finds users only: create_agent inserts its members rows without a user_id, so the comparison
// does not match them.
std::optional<Member> WorkspaceStore::member_of_user(const std::string& workspace_id,
                                                     const std::string& user_id) {
  return db_.one<Member>(
      "SELECT id, workspace_id, kind, user_id, role FROM members WHERE workspace_id = ? AND user_id = ?",
      {workspace_id, user_id}, [](const Row& r) {
        return Member{r.text(0), r.text(1), r.text(2), r.opt_text(3), r.text(4)};
      });
}

// Returns either kind of member. An agent's row is inserted without a user_id, which is why that
// column is read as optional.
std::optional<Member> WorkspaceStore::member(const std::string& member_id) {
  return db_.one<Member>("SELECT id, workspace_id, kind, user_id, role FROM members WHERE id = ?",
                         {member_id}, [](const Row& r) {
                           return Member{r.text(0), r.text(1), r.text(2), r.opt_text(3), r.text(4)};
                         });
}

std::vector<Membership> WorkspaceStore::memberships(const std::string& user_id) {
  std::vector<Membership> out;
  db_.query(std::string("SELECT ") + kWorkspaceColumns +
                ", m.id, m.role FROM members m JOIN workspaces w ON w.id = m.workspace_id "
                "WHERE m.user_id = ? ORDER BY m.created_at, w.id",
            {user_id}, [&](const Row& r) {
              // The workspace columns take indexes 0 to 5, so the member's id and role follow at 6
              // and 7.
              out.push_back(Membership{read_workspace(r), r.text(6), r.text(7)});
            });
  return out;
}

std::vector<std::pair<std::string, std::string>> WorkspaceStore::user_roles(const std::string& workspace_id) {
  std::vector<std::pair<std::string, std::string>> out;
  // The id breaks ties between members added in the same millisecond, so the order is the same on
  // each call.
  db_.query(
      "SELECT user_id, role FROM members WHERE workspace_id = ? AND kind = 'user' ORDER BY created_at, id",
      {workspace_id}, [&](const Row& r) { out.emplace_back(r.text(0), r.text(1)); });
  return out;
}

std::vector<HumanEntry> WorkspaceStore::humans(const std::string& workspace_id) {
  std::vector<HumanEntry> out;
  // u.id and m.id are different ids: the first names the user everywhere, the second their
  // membership in this workspace. The inner join leaves out a member without a users row.
  db_.query(
      "SELECT u.id, m.id, u.name, u.handle, u.email, u.avatar_url, u.status_emoji, u.status_text, "
      "u.status_expires_at, m.role FROM members m JOIN users u ON u.id = m.user_id "
      "WHERE m.workspace_id = ? AND m.kind = 'user' ORDER BY m.created_at, m.id",
      {workspace_id}, [&](const Row& r) {
        out.push_back(HumanEntry{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.opt_text(5),
                                 r.opt_text(6), r.opt_text(7), r.opt_integer(8), r.text(9)});
      });
  return out;
}

// Call this inside a transaction. On Postgres the row stays locked until that transaction ends, so
// a check such as human_admin_count and the change that depends on it cannot interleave with
// another caller who locks the same workspace. Outside a transaction the lock would go as soon as
// the statement finished. Other dialects take no row lock here.
void WorkspaceStore::lock(const std::string& workspace_id) {
  if (db_.dialect() == Dialect::postgres)
    db_.query("SELECT id FROM workspaces WHERE id = ? FOR UPDATE", {workspace_id}, [](const Row&) {});
}

std::int64_t WorkspaceStore::human_admin_count(const std::string& workspace_id) {
  return db_.count("SELECT COUNT(*) FROM members WHERE workspace_id = ? AND kind = 'user' AND role = 'admin'",
                   {workspace_id});
}

std::int64_t WorkspaceStore::human_count(const std::string& workspace_id) {
  return db_.count("SELECT COUNT(*) FROM members WHERE workspace_id = ? AND kind = 'user'", {workspace_id});
}

void WorkspaceStore::set_role(const std::string& member_id, const std::string& role) {
  db_.exec("UPDATE members SET role = ? WHERE id = ?", {role, member_id});
}

void WorkspaceStore::remove_member(const std::string& member_id) {
  db_.exec("DELETE FROM members WHERE id = ?", {member_id});
}

void WorkspaceStore::remove(const std::string& workspace_id) {
  db_.exec("DELETE FROM workspaces WHERE id = ?", {workspace_id});
}

// Resolves handles to member ids, users and agents alike, in the order the handles were given. An
// unknown handle adds nothing, and one shared by a user and an agent adds both. Unlinked agents
// are skipped.
std::vector<std::string> WorkspaceStore::members_by_handles(const std::string& workspace_id,
                                                            const std::vector<std::string>& handles) {
  std::vector<std::string> out;
  for (const auto& handle : handles) {
    db_.query(
        "SELECT m.id FROM members m JOIN users u ON u.id = m.user_id WHERE m.workspace_id = ? AND u.handle = "
        "? "
        "UNION ALL SELECT member_id FROM agents WHERE workspace_id = ? AND lower(handle) = lower(?) "
        "AND unlinked_at IS NULL",
        {workspace_id, handle, workspace_id, handle}, [&](const Row& r) {
          auto id = r.text(0);
          // A handle may be repeated, or an agent's written in different cases: Bot and bot give
          // one id, kept at its first place.
          if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
        });
  }
  return out;
}

// The handle is stored as given, without a check that it is free; link_bot gets one from
// free_handle first. As link_bot also calls this with its own transaction open, the transaction
// here has to work when nested.
Agent WorkspaceStore::create_agent(const std::string& workspace_id, const std::string& name,
                                   const std::string& handle, const std::string& title,
                                   const std::string& brief, bool builtin) {
  auto tx = db_.transaction();
  // The config "{}" and the listen value "mention" are not part of the insert below, so they must
  // agree with the column defaults, or the returned Agent would differ from a later read.
  Agent a{random_id("ag_"), workspace_id, random_id("m_"), name,
          handle,           title,        brief,           "idle",
          "#7c3aed",        "{}",         std::nullopt,    builtin,
          std::nullopt,     "mention",    std::nullopt,    std::nullopt,
          std::nullopt};
  // The members row goes in first because the agents row refers to its id.
  db_.exec(
      "INSERT INTO members (id, workspace_id, kind, role, created_at) VALUES (?, ?, 'agent', 'member', ?)",
      {a.member_id, workspace_id, now_ms()});
  db_.exec(
      "INSERT INTO agents (id, workspace_id, member_id, name, handle, title, brief, status, avatar_color, "
      "builtin) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {a.id, workspace_id, a.member_id, name, handle, title, brief, a.status, a.avatar_color,
       static_cast<std::int64_t>(builtin)});
  tx.commit();
  return a;
}

// An agent never linked to a bot has no unlinked_at either, so it is listed along with the linked
// ones.
std::vector<Agent> WorkspaceStore::agents(const std::string& workspace_id) {
  std::vector<Agent> out;
  db_.query(std::string("SELECT ") + kAgentColumns +
                " FROM agents WHERE workspace_id = ? AND unlinked_at IS NULL ORDER BY name, id",
            {workspace_id}, [&](const Row& r) { out.push_back(read_agent(r)); });
  return out;
}

// There is no filter on unlinked_at, here or in agent(): an agent that has left the lists above
// can still be looked up by id.
std::optional<Agent> WorkspaceStore::agent_by_member(const std::string& member_id) {
  return db_.one<Agent>(std::string("SELECT ") + kAgentColumns + " FROM agents WHERE member_id = ?",
                        {member_id}, read_agent);
}

std::optional<Agent> WorkspaceStore::agent(const std::string& agent_id) {
  return db_.one<Agent>(std::string("SELECT ") + kAgentColumns + " FROM agents WHERE id = ?", {agent_id},
                        read_agent);
}

// Unlinking leaves platform_bot_id in place, so both conditions are needed: one excludes agents
// that never had a bot, the other former links.
std::vector<Agent> WorkspaceStore::linked_agents(const std::string& workspace_id) {
  std::vector<Agent> out;
  db_.query(std::string("SELECT ") + kAgentColumns +
                " FROM agents WHERE workspace_id = ? AND platform_bot_id IS NOT NULL AND unlinked_at IS NULL "
                "ORDER BY linked_at, id",
            {workspace_id}, [&](const Row& r) { out.push_back(read_agent(r)); });
  return out;
}

// The result may be an unlinked agent, so check unlinked_at before treating it as active. Such a
// row can be passed to link_bot as the previous one.
std::optional<Agent> WorkspaceStore::agent_for_bot(const std::string& workspace_id,
                                                   const std::string& platform_bot_id) {
  // A linked row first; else the newest unlinked one.
  return db_.one<Agent>(std::string("SELECT ") + kAgentColumns +
                            " FROM agents WHERE workspace_id = ? AND platform_bot_id = ? "
                            "ORDER BY CASE WHEN unlinked_at IS NULL THEN 0 ELSE 1 END, unlinked_at DESC",
                        {workspace_id, platform_bot_id}, read_agent);
}

std::string WorkspaceStore::free_handle(const std::string& workspace_id, const std::string& name) {
  auto base = slugify(name);
  if (base == "team") base = "bot";  // slugify's stand-in for a name without letters or digits
  // Users and agents share one set of handles within a workspace, so both are counted. Unlinked
  // agents count too, which keeps their handles reserved for a later relink. Only the stored side
  // is lowered; the candidate must already be in lower case.
  auto taken = [&](const std::string& handle) {
    return db_.count(
               "SELECT (SELECT COUNT(*) FROM agents WHERE workspace_id = ? AND lower(handle) = ?) + "
               "(SELECT COUNT(*) FROM members m JOIN users u ON u.id = m.user_id "
               "WHERE m.workspace_id = ? AND lower(u.handle) = ?)",
               {workspace_id, handle, workspace_id, handle}) > 0;
  };
  auto handle = base;
  for (int n = 2; taken(handle); ++n) handle = base.substr(0, 36) + "-" + std::to_string(n);
  return handle;
}

// With a previous agent, its id, member, handle and bot id are kept and the link is made active
// again. The bot id and config in the link are written only for a new row, so the previous agent
// must already belong to the same bot.
Agent WorkspaceStore::link_bot(const std::string& workspace_id, const BotLink& link,
                               const std::optional<Agent>& previous) {
  // One transaction covers the new agent and its link settings, so neither is committed without
  // the other. The link time is the clock or one past the workspace's latest, whichever is
  // greater: with 5000 stored and the clock at 5000, it is 5001.
  auto tx = db_.transaction();
  // The Bots page lists links in the order they were made: two made in one millisecond keep theirs.
  auto linked_at = std::max(
      now_ms(),
      db_.count("SELECT COALESCE(MAX(linked_at), 0) FROM agents WHERE workspace_id = ?", {workspace_id}) + 1);
  std::string agent_id;
  if (previous) {
    agent_id = previous->id;
    db_.exec(
        "UPDATE agents SET name = ?, listen = ?, budget_micros = ?, owner_user_id = ?, linked_at = ?, "
        "unlinked_at = NULL WHERE id = ?",
        {link.name, link.listen, db_opt(link.budget_micros), link.owner_user_id, linked_at, agent_id});
  } else {
    // This agent has no bot id or link time yet; the update below fills them in.
    auto a = create_agent(workspace_id, link.name, free_handle(workspace_id, link.name), "", "", false);
    agent_id = a.id;
    db_.exec(
        "UPDATE agents SET platform_bot_id = ?, listen = ?, budget_micros = ?, owner_user_id = ?, "
        "config_json = ?, linked_at = ? WHERE id = ?",
        {link.platform_bot_id, link.listen, db_opt(link.budget_micros), link.owner_user_id, link.config_json,
         linked_at, agent_id});
  }
  tx.commit();
  // Read back so that the caller gets the stored columns, including those the updates left alone.
  // The dereference needs the row to exist, so a previous agent must still be in the table.
  return *agent(agent_id);
}

// The row keeps its bot id and handle, so agent_for_bot can find it again and free_handle does not
// give its handle away.
void WorkspaceStore::unlink(const std::string& agent_id) {
  db_.exec("UPDATE agents SET unlinked_at = ? WHERE id = ?", {now_ms(), agent_id});
}

void WorkspaceStore::set_link_settings(const std::string& agent_id, const std::string& listen,
                                       const std::optional<std::int64_t>& budget_micros) {
  db_.exec("UPDATE agents SET listen = ?, budget_micros = ? WHERE id = ?",
           {listen, db_opt(budget_micros), agent_id});
}

// A bot may have agents in several workspaces; all of them get the new name, unlinked ones
// included. Their handles stay as they were.
void WorkspaceStore::rename_bot_agents(const std::string& platform_bot_id, const std::string& name) {
  db_.exec("UPDATE agents SET name = ? WHERE platform_bot_id = ?", {name, platform_bot_id});
}

}  // namespace brindlow::server
