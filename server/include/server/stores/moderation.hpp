#pragma once
// Blocks (one member hides another, per team) and reports (a member flags a message or a person for the
// team's admins). Reports keep a copy of what was reported, taken when it was reported.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct Block {
  std::string blocked_member_id;
  std::int64_t created_at = 0;
};

class BlockStore {
 public:
  explicit BlockStore(Database& db) : db_(db) {}
  // Newest first.
  std::vector<Block> list(const std::string& blocker_member_id);
  // Blocking twice keeps the first block (and its time); answers the block as stored.
  Block add(const std::string& workspace_id, const std::string& blocker_member_id,
            const std::string& blocked_member_id);
  // False when there was no such block.
  bool remove(const std::string& blocker_member_id, const std::string& blocked_member_id);
  bool blocks(const std::string& blocker_member_id, const std::string& blocked_member_id);

 private:
  Database& db_;
};

struct Report {
  std::string id;
  std::string workspace_id;
  std::string reporter_member_id;
  std::string target_kind;  // "message" or "member"
  std::string target_member_id;
  std::optional<std::string> message_id;
  std::string reason;
  std::string note;
  std::string snapshot_json;
  std::string status;  // "open" or "closed"
  std::optional<std::string> resolution;
  std::optional<std::int64_t> resolved_at;
  std::int64_t created_at = 0;
};

class ReportStore {
 public:
  explicit ReportStore(Database& db) : db_(db) {}
  // The reporter's open report on the same target, if any: a second report returns the first.
  std::optional<Report> open_by(const std::string& reporter_member_id, const std::string& target_kind,
                                const std::string& target_id);
  void add(const Report& report);
  std::optional<Report> find(const std::string& id, const std::string& workspace_id);
  // Open or closed reports of a team, newest first, at most `limit`.
  std::vector<Report> list(const std::string& workspace_id, const std::string& status, std::int64_t limit);
  // Closes the report if it is still open; false when someone closed it first.
  bool resolve(const std::string& id, const std::string& resolution, const std::string& by_member_id,
               std::int64_t at);
  // Closes every open report on a removed message.
  void resolve_for_message(const std::string& message_id, const std::string& by_member_id, std::int64_t at);

 private:
  Database& db_;
};

}  // namespace brindlow::server
