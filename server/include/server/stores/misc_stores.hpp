#pragma once
// Smaller stores: tasks, approvals, invitations, device and provider sign-ins, uploads, the mail outbox,
// telemetry.
#include <cstdint>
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
};

class TaskStore {
 public:
  explicit TaskStore(Database& db) : db_(db) {}
  Task create(const std::string& workspace_id, const std::string& title, const std::string& status,
              const std::vector<std::string>& assignees, const std::optional<std::string>& parent_id,
              const std::string& created_by);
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

struct Approval {
  std::string id;  // "ap_" and 16 lower-case letters or digits
  std::string workspace_id;
  std::string agent_id;
  std::string scope;
  std::string action;
  std::string payload_json = "{}";
  std::string status;  // "pending", "approved" or "denied"
  std::int64_t created_at = 0;
  std::optional<std::int64_t> expires_at;
};

// What agents ask people to allow before they act.
class ApprovalStore {
 public:
  explicit ApprovalStore(Database& db) : db_(db) {}
  Approval create(const std::string& workspace_id, const std::string& agent_id, const std::string& scope,
                  const std::string& action, const std::string& payload_json,
                  const std::optional<std::int64_t>& expires_at);
  // Undecided and not expired, oldest first.
  std::vector<Approval> pending(const std::string& workspace_id);

 private:
  Database& db_;
};

struct Invite {
  std::string id;
  std::string workspace_id;
  std::string kind;  // "email" or "link"
  std::optional<std::string> email;
  std::string role;
  std::string created_by;
  std::int64_t created_at = 0;
  std::int64_t expires_at = 0;
  std::optional<std::int64_t> accepted_at;
  std::optional<std::int64_t> revoked_at;
  std::optional<std::int64_t> last_sent_at;
};

class InviteStore {
 public:
  explicit InviteStore(Database& db) : db_(db) {}
  // Returns the invitation and its token (only the hash is kept).
  std::pair<Invite, std::string> create(const std::string& workspace_id, const std::string& kind,
                                        const std::optional<std::string>& email,
                                        const std::string& created_by, std::int64_t ttl_ms);
  std::optional<Invite> find_by_token(const std::string& token);
  std::optional<Invite> find(const std::string& id);
  std::vector<Invite> list(const std::string& workspace_id, const std::string& kind);
  // A fresh token replaces the old one (the old link stops working) and the expiry restarts.
  std::string renew_token(const std::string& id, std::int64_t ttl_ms);
  void mark_sent(const std::string& id);
  void mark_accepted(const std::string& id);
  bool revoke(const std::string& id, const std::string& workspace_id);

 private:
  Database& db_;
};

struct DeviceLogin {
  std::string id;
  std::string kind;  // "device" or "google"
  std::string user_code;
  std::string proof;
  std::string status;  // "pending", "approved", "denied", "consumed"
  std::optional<std::string> user_id;
  std::int64_t expires_at = 0;
};

class DeviceLoginStore {
 public:
  explicit DeviceLoginStore(Database& db) : db_(db) {}
  // Returns the record and the secret device code (stored hashed).
  std::pair<DeviceLogin, std::string> create(const std::string& kind, std::int64_t ttl_ms);
  std::optional<DeviceLogin> find_by_code(const std::string& device_code);
  std::optional<DeviceLogin> find_by_user_code(const std::string& user_code);
  std::optional<DeviceLogin> find(const std::string& id);
  // Only a pending login changes; returns whether it did.
  bool decide(const std::string& id, const std::string& status, const std::optional<std::string>& user_id);
  // Approved → consumed exactly once, so one approval yields one session.
  bool consume(const std::string& id);

 private:
  Database& db_;
};

struct Upload {
  std::string key;
  std::string workspace_id;
  std::string uploader_user_id;
  std::string name;
  std::string content_type;
  std::int64_t size = 0;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
};

class UploadStore {
 public:
  explicit UploadStore(Database& db) : db_(db) {}
  void insert(const Upload& u);
  std::optional<Upload> find(const std::string& key);
  std::int64_t bytes_used(const std::string& workspace_id);

 private:
  Database& db_;
};

struct OutboxMail {
  std::int64_t id = 0;
  std::string kind;
  std::string recipient;
  std::string subject;
  std::string body;
  std::int64_t created_at = 0;
};

class OutboxStore {
 public:
  explicit OutboxStore(Database& db) : db_(db) {}
  std::int64_t add(const std::string& kind, const std::string& recipient, const std::string& subject,
                   const std::string& body);
  std::vector<OutboxMail> latest(std::size_t limit);

 private:
  Database& db_;
};

class TelemetryStore {
 public:
  TelemetryStore(Database& db, std::size_t capacity) : db_(db), capacity_(capacity) {}
  // Keeps at most `capacity` rows per kind; the oldest go first.
  void add(const std::string& kind, const std::string& body_json);
  std::int64_t count(const std::string& kind);

 private:
  Database& db_;
  std::size_t capacity_;
};

}  // namespace brindlow::server
