#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct Workspace {
  std::string id;
  std::string name;
  std::string handle;
  std::optional<std::string> mission;
  std::optional<double> budget_usd_month;
  bool public_view = false;
};

struct Membership {
  Workspace workspace;
  std::string member_id;
  std::string role;
};

struct Member {
  std::string id;
  std::string workspace_id;
  std::string kind;  // "user" or "agent"
  std::optional<std::string> user_id;
  std::string role;
};

struct HumanEntry {
  std::string user_id;
  std::string member_id;
  std::string name;
  std::string handle;
  std::string email;
  std::optional<std::string> avatar_url;
  std::optional<std::string> status_emoji;
  std::optional<std::string> status_text;
  std::optional<std::int64_t> status_expires_at;
  std::string role;
};

struct Agent {
  std::string id;
  std::string workspace_id;
  std::string member_id;
  std::string name;
  std::string handle;
  std::string title;
  std::string brief;
  std::string status;
  std::string avatar_color;
  std::string config_json;
  std::optional<std::string> owner_user_id;
  bool builtin = false;
  // Linked from the bot platform: the bot it speaks for, how it listens and its monthly cap (none:
  // unlimited). An unlinked agent has left the team; its row stays so its messages keep their author.
  std::optional<std::string> platform_bot_id;
  std::string listen = "mention";
  std::optional<std::int64_t> budget_micros;
  std::optional<std::int64_t> linked_at;
  std::optional<std::int64_t> unlinked_at;
};

// How a bot is brought into a team (a new agent, or the one it had before being unlinked).
struct BotLink {
  std::string platform_bot_id;
  std::string owner_user_id;
  std::string name;
  std::string listen;
  std::optional<std::int64_t> budget_micros;
  std::string config_json;
};

// Workspaces, their members (people and agents) and the member directory.
class WorkspaceStore {
 public:
  explicit WorkspaceStore(Database& db) : db_(db) {}

  // `handle` is made unique by suffixing a counter when taken.
  Workspace create(const std::string& name, const std::string& handle, const std::string& created_by);
  std::optional<Workspace> find(const std::string& id);
  std::optional<Workspace> find_by_handle(const std::string& handle);
  void set_public_view(const std::string& workspace_id, bool on);
  // The team's mission and its monthly cap on agent spend (null: none).
  void set_settings(const std::string& workspace_id, const std::optional<std::string>& mission,
                    const std::optional<double>& budget_usd_month);

  std::string add_user(const std::string& workspace_id, const std::string& user_id, const std::string& role);
  std::optional<Member> member_of_user(const std::string& workspace_id, const std::string& user_id);
  std::optional<Member> member(const std::string& member_id);
  std::vector<Membership> memberships(const std::string& user_id);
  std::vector<std::pair<std::string, std::string>> user_roles(
      const std::string& workspace_id);  // user id, role
  std::vector<HumanEntry> humans(const std::string& workspace_id);

  // Holds the workspace row until the transaction ends, so that checks of its members and the change
  // they allow cannot interleave with another writer's (PostgreSQL; SQLite serialises writers anyway).
  void lock(const std::string& workspace_id);
  // People (not agents) holding the admin role.
  std::int64_t human_admin_count(const std::string& workspace_id);
  std::int64_t human_count(const std::string& workspace_id);
  void set_role(const std::string& member_id, const std::string& role);
  // Conversation memberships and inbox entries go with the member; messages keep their author id.
  void remove_member(const std::string& member_id);
  void remove(const std::string& workspace_id);
  // Member ids of every human and agent in the workspace whose handle is one of `handles` (lower-case).
  std::vector<std::string> members_by_handles(const std::string& workspace_id,
                                              const std::vector<std::string>& handles);

  Agent create_agent(const std::string& workspace_id, const std::string& name, const std::string& handle,
                     const std::string& title, const std::string& brief, bool builtin);
  // The agents in the team (unlinked ones left out).
  std::vector<Agent> agents(const std::string& workspace_id);
  std::optional<Agent> agent_by_member(const std::string& member_id);
  std::optional<Agent> agent(const std::string& agent_id);

  // Agents linked from the bot platform and still in the team, in link order.
  std::vector<Agent> linked_agents(const std::string& workspace_id);
  // The agent that once spoke for this bot in the team, linked or not.
  std::optional<Agent> agent_for_bot(const std::string& workspace_id, const std::string& platform_bot_id);
  // A handle free among the team's people and agents, made from `name`.
  std::string free_handle(const std::string& workspace_id, const std::string& name);
  // Links the bot: revives `previous` when given (same agent and member ids), else a new agent.
  Agent link_bot(const std::string& workspace_id, const BotLink& link, const std::optional<Agent>& previous);
  void unlink(const std::string& agent_id);
  void set_link_settings(const std::string& agent_id, const std::string& listen,
                         const std::optional<std::int64_t>& budget_micros);
  // A bot renamed on the platform renames its agents (never their handles).
  void rename_bot_agents(const std::string& platform_bot_id, const std::string& name);

 private:
  Database& db_;
};

}  // namespace brindlow::server
