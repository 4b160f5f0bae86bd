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

  std::string add_user(const std::string& workspace_id, const std::string& user_id, const std::string& role);
  std::optional<Member> member_of_user(const std::string& workspace_id, const std::string& user_id);
  std::optional<Member> member(const std::string& member_id);
  std::vector<Membership> memberships(const std::string& user_id);
  std::vector<std::pair<std::string, std::string>> user_roles(
      const std::string& workspace_id);  // user id, role
  std::vector<HumanEntry> humans(const std::string& workspace_id);
  // Member ids of every human and agent in the workspace whose handle is one of `handles` (lower-case).
  std::vector<std::string> members_by_handles(const std::string& workspace_id,
                                              const std::vector<std::string>& handles);

  Agent create_agent(const std::string& workspace_id, const std::string& name, const std::string& handle,
                     const std::string& title, const std::string& brief, bool builtin);
  std::vector<Agent> agents(const std::string& workspace_id);
  std::optional<Agent> agent_by_member(const std::string& member_id);

 private:
  Database& db_;
};

}  // namespace brindlow::server
