/*
 * Holds the SQL behind several small stores: tasks, approvals, invitations, device sign-ins,
 * uploads, outgoing mail and telemetry. Each method binds its arguments to one or two statements
 * on db_, and the read_ helpers turn rows into structs by column position. State changes such as
 * deciding a sign-in or revoking an invite put the expected old state in the WHERE clause and
 * report through the row count whether they took effect. Secrets for invitations and device
 * sign-ins are returned once by the call that makes them and are looked up by hash afterwards.
 */
#include "server/stores/misc_stores.hpp"

#include <nlohmann/json.hpp>

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

// ---- tasks

namespace {
// read_task picks these up by index, 0 for id up to 15 for verification_json, so both have to
// change together.
constexpr const char* kTaskColumns =
    "id, workspace_id, title, body_md, status, position, parent_id, goal_id, assignees_json, labels_json, "
    "progress, "
    "due_at, created_at, updated_at, created_by, verification_json";
Task read_task(const Row& r) {
  return Task{r.text(0),     r.text(1),     r.text(2),      r.opt_text(3), r.text(4),     r.real(5),
              r.opt_text(6), r.opt_text(7), r.text(8),      r.text(9),     r.integer(10), r.opt_integer(11),
              r.integer(12), r.integer(13), r.opt_text(14), r.opt_text(15)};
}
}  // namespace

Task TaskStore::create(const std::string& workspace_id, const std::string& title, const std::string& status,
                       const std::vector<std::string>& assignees, const std::optional<std::string>& parent_id,
                       const std::string& created_by) {
  auto now = now_ms();
  Task t;
  t.id = random_id("task_");
  t.workspace_id = workspace_id;
  t.title = title;
  t.status = status;
  t.position = static_cast<double>(
      db_.count("SELECT COUNT(*) FROM tasks WHERE workspace_id = ? AND status = ?", {workspace_id, status}) +
      1);
  t.parent_id = parent_id;
  // Assignees are kept as a JSON array in one text column; an empty vector becomes "[]".
  t.assignees_json = nlohmann::json(assignees).dump();
  t.created_at = t.updated_at = now;
  t.created_by = created_by;
  db_.exec(
      "INSERT INTO tasks (id, workspace_id, title, status, position, parent_id, assignees_json, created_by, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {t.id, workspace_id, title, status, t.position, db_opt(parent_id), t.assignees_json, created_by, now,
       now});
  return t;
}

// Pages run from oldest to newest. limit must be at least 1, because the cursor is built from the
// last task kept on the page.
TaskStore::Page TaskStore::page(const std::string& workspace_id, const std::optional<std::string>& cursor,
                                std::size_t limit) {
  // The cursor is "<created_at>.<id>" of the last task of the previous page: stable under inserts.
  std::int64_t after_ms = -1;
  // With these starting values each row with a created_at of 0 or more passes the filter, which
  // gives the first page.
  std::string after_id;
  if (cursor) {
    auto dot = cursor->find('.');
    try {
      // "1700.task_ab" splits into 1700 and "task_ab". Without a dot the whole text is read as the
      // time and after_id stays empty, so tasks of that same millisecond are included.
      after_ms = std::stoll(cursor->substr(0, dot));
      after_id = dot == std::string::npos ? "" : cursor->substr(dot + 1);
    } catch (const std::exception&) {
      // A cursor that isn't a number, or one too large for stoll, restarts at the first page
      // instead of failing the request.
      after_ms = -1;
    }
  }
  Page page;
  // Comparing the pair (created_at, id) keeps tasks made in the same millisecond apart: after
  // "1700.b" come those of 1700 with an id above "b", then the later times. One row more than
  // limit is asked for, just to learn whether another page exists.
  db_.query(std::string("SELECT ") + kTaskColumns +
                " FROM tasks WHERE workspace_id = ? AND (created_at > ? OR (created_at = ? AND id > ?))"
                " ORDER BY created_at, id LIMIT ?",
            {workspace_id, after_ms, after_ms, after_id, static_cast<std::int64_t>(limit + 1)},
            [&](const Row& r) { page.tasks.push_back(read_task(r)); });
  if (page.tasks.size() > limit) {
    // The extra row is dropped and the cursor names the last task kept, so the dropped one opens
    // the next page. With limit 2 and tasks a, b, c the page is a, b and the cursor points at b.
    page.tasks.resize(limit);
    page.next_cursor = std::to_string(page.tasks.back().created_at) + "." + page.tasks.back().id;
  }
  return page;
}

// Counts direct children only, not their own subtasks.
std::int64_t TaskStore::subtask_count(const std::string& task_id) {
  return db_.count("SELECT COUNT(*) FROM tasks WHERE parent_id = ?", {task_id});
}

// Moving updated_at as well puts the task at the end of awaiting_people(), which sorts by it.
void TaskStore::set_verification(const std::string& task_id, const std::string& verification_json) {
  db_.exec("UPDATE tasks SET verification_json = ?, updated_at = ? WHERE id = ?",
           {verification_json, now_ms(), task_id});
}

// Top-level tasks in review, plus unfinished ones that have a verification stored, with the
// longest untouched first. A done task is left out even if its verification_json is still set.
std::vector<Task> TaskStore::awaiting_people(const std::string& workspace_id) {
  std::vector<Task> out;
  db_.query(std::string("SELECT ") + kTaskColumns +
                " FROM tasks WHERE workspace_id = ? AND parent_id IS NULL"
                " AND (status = 'review' OR (status != 'done' AND verification_json IS NOT NULL))"
                " ORDER BY updated_at, id",
            {workspace_id}, [&](const Row& r) { out.push_back(read_task(r)); });
  return out;
}

// ---- approvals

namespace {
// Column order and the indexes in read_approval have to stay in step.
constexpr const char* kApprovalColumns =
    "id, workspace_id, agent_id, scope, action, payload_json, status, created_at, expires_at";
Approval read_approval(const Row& r) {
  return Approval{r.text(0), r.text(1), r.text(2),    r.text(3),       r.text(4),
                  r.text(5), r.text(6), r.integer(7), r.opt_integer(8)};
}
}  // namespace

Approval ApprovalStore::create(const std::string& workspace_id, const std::string& agent_id,
                               const std::string& scope, const std::string& action,
                               const std::string& payload_json,
                               const std::optional<std::int64_t>& expires_at) {
  // The INSERT below doesn't write status, so the column's default has to be the same "pending"
  // for the returned Approval to match its row.
  Approval a{random_id("ap_"), workspace_id, agent_id, scope,     action,
             payload_json,     "pending",    now_ms(), expires_at};
  db_.exec(
      "INSERT INTO approvals (id, workspace_id, agent_id, scope, action, payload_json, created_at, "
      "expires_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {a.id, workspace_id, agent_id, scope, action, payload_json, a.created_at, db_opt(expires_at)});
  return a;
}

// Expiry is applied while reading: an approval whose time has passed drops out of the result but
// its row keeps status 'pending'. One without expires_at stays until its status changes.
std::vector<Approval> ApprovalStore::pending(const std::string& workspace_id) {
  std::vector<Approval> out;
  db_.query(std::string("SELECT ") + kApprovalColumns +
                " FROM approvals WHERE workspace_id = ? AND status = 'pending' AND (expires_at IS NULL OR "
                "expires_at > ?)"
                " ORDER BY created_at, id",
            {workspace_id, now_ms()}, [&](const Row& r) { out.push_back(read_approval(r)); });
  return out;
}

// ---- invitations

namespace {
// Listed in the order read_invite expects, from id at 0 to last_sent_at at 10.
constexpr const char* kInviteColumns =
    "id, workspace_id, kind, email, role, created_by, created_at, expires_at, accepted_at, revoked_at, "
    "last_sent_at";
Invite read_invite(const Row& r) {
  return Invite{r.text(0),    r.text(1),    r.text(2),        r.opt_text(3),    r.text(4),        r.text(5),
                r.integer(6), r.integer(7), r.opt_integer(8), r.opt_integer(9), r.opt_integer(10)};
}
}  // namespace

// The pair holds the invite and its plain token. email is optional and goes in as NULL when
// absent.
std::pair<Invite, std::string> InviteStore::create(const std::string& workspace_id, const std::string& kind,
                                                   const std::optional<std::string>& email,
                                                   const std::string& created_by, std::int64_t ttl_ms) {
  auto token = random_token(24);
  auto now = now_ms();
  // expires_at is worked out from the same now as created_at, so the two differ by exactly ttl_ms.
  Invite inv{random_id("inv_"), workspace_id, kind,         email,       "member", created_by, now,
             now + ttl_ms,      std::nullopt, std::nullopt, std::nullopt};
  db_.exec(
      "INSERT INTO invites (id, workspace_id, kind, email, token_hash, role, created_by, created_at, "
      "expires_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {inv.id, workspace_id, kind, db_opt(email), hash_secret(token), inv.role, created_by, now,
       inv.expires_at});
  return {inv, token};
}

// Hashing the argument turns the lookup into a plain equality test on token_hash. A match may be
// expired, revoked or already accepted.
std::optional<Invite> InviteStore::find_by_token(const std::string& token) {
  return db_.one<Invite>(std::string("SELECT ") + kInviteColumns + " FROM invites WHERE token_hash = ?",
                         {hash_secret(token)}, read_invite);
}

std::optional<Invite> InviteStore::find(const std::string& id) {
  return db_.one<Invite>(std::string("SELECT ") + kInviteColumns + " FROM invites WHERE id = ?", {id},
                         read_invite);
}

// The kind decides the filter: "email" adds the two NULL tests, any other kind lists its rows in
// whatever state. Only fixed text is added to the SQL; the arguments themselves are bound.
std::vector<Invite> InviteStore::list(const std::string& workspace_id, const std::string& kind) {
  std::vector<Invite> out;
  // Email invitations list only the pending ones; share links also show revoked and expired ones.
  std::string sql = std::string("SELECT ") + kInviteColumns +
                    " FROM invites WHERE workspace_id = ? AND kind = ?" +
                    (kind == "email" ? " AND accepted_at IS NULL AND revoked_at IS NULL" : "") +
                    " ORDER BY created_at DESC, id";
  db_.query(sql, {workspace_id, kind}, [&](const Row& r) { out.push_back(read_invite(r)); });
  return out;
}

// Replaces the hash in place, so the invite keeps its id while links with the former token no
// longer resolve.
std::string InviteStore::renew_token(const std::string& id, std::int64_t ttl_ms) {
  auto token = random_token(24);
  db_.exec("UPDATE invites SET token_hash = ?, expires_at = ? WHERE id = ?",
           {hash_secret(token), now_ms() + ttl_ms, id});
  return token;
}

// Each call overwrites the time, so only the latest sending is known.
void InviteStore::mark_sent(const std::string& id) {
  db_.exec("UPDATE invites SET last_sent_at = ? WHERE id = ?", {now_ms(), id});
}

void InviteStore::mark_accepted(const std::string& id) {
  // Share links stay usable by others until they expire; an email invitation is used up.
  db_.exec("UPDATE invites SET accepted_at = ? WHERE id = ? AND kind = 'email'", {now_ms(), id});
}

// The workspace is part of the condition, so an id from elsewhere gives false just as an unknown
// id or a repeated revoke does.
bool InviteStore::revoke(const std::string& id, const std::string& workspace_id) {
  return db_.exec(
             "UPDATE invites SET revoked_at = ? WHERE id = ? AND workspace_id = ? AND revoked_at IS NULL",
             {now_ms(), id, workspace_id}) > 0;
}

// ---- device and provider sign-ins

namespace {
// device_code_hash is left out, so reading a sign-in back never yields the secret side of it. The
// order matches read_device.
constexpr const char* kDeviceColumns = "id, kind, user_code, proof, status, user_id, expires_at";
DeviceLogin read_device(const Row& r) {
  return DeviceLogin{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.opt_text(5), r.integer(6)};
}
// Turns each random character into one of the 28 in the alphabet by remainder. Character 'a' is
// 97, and 97 % 28 is 13, which picks 'R'.
std::string user_code() {
  // Eight characters without look-alikes, grouped for reading aloud: "KXTM-4QPD".
  static constexpr char alphabet[] = "BCDFGHJKLMNPQRSTVWXZ23456789";
  auto raw = random_id("", 8);
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (i == 4) out += '-';
    // sizeof counts the terminating NUL, hence the minus 1: without it index 28 could put a NUL
    // into the code. The cast keeps the index from going negative where char is signed.
    out += alphabet[static_cast<unsigned char>(raw[i]) % (sizeof alphabet - 1)];
  }
  return out;
}
}  // namespace

// Starts a sign-in that knows two codes: the long device code, stored as a hash and returned in
// plain form only here, and the short user_code, stored as it is so it can be typed in. It stays
// 'pending' until decide() is called.
std::pair<DeviceLogin, std::string> DeviceLoginStore::create(const std::string& kind, std::int64_t ttl_ms) {
  auto code = random_token();
  DeviceLogin d{random_id("dl_"), kind,         user_code(),      random_token(16),
                "pending",        std::nullopt, now_ms() + ttl_ms};
  db_.exec(
      "INSERT INTO device_logins (id, kind, device_code_hash, user_code, proof, status, expires_at) "
      "VALUES (?, ?, ?, ?, ?, 'pending', ?)",
      {d.id, kind, hash_secret(code), d.user_code, d.proof, d.expires_at});
  return {d, code};
}

// Neither status nor expiry is filtered, so the caller can tell a pending sign-in from a decided
// or outdated one.
std::optional<DeviceLogin> DeviceLoginStore::find_by_code(const std::string& device_code) {
  return db_.one<DeviceLogin>(
      std::string("SELECT ") + kDeviceColumns + " FROM device_logins WHERE device_code_hash = ?",
      {hash_secret(device_code)}, read_device);
}

// Compares with the stored form, dash included: "KXTM4QPD" doesn't find "KXTM-4QPD".
std::optional<DeviceLogin> DeviceLoginStore::find_by_user_code(const std::string& code) {
  return db_.one<DeviceLogin>(
      std::string("SELECT ") + kDeviceColumns + " FROM device_logins WHERE user_code = ?", {code},
      read_device);
}

std::optional<DeviceLogin> DeviceLoginStore::find(const std::string& id) {
  return db_.one<DeviceLogin>(std::string("SELECT ") + kDeviceColumns + " FROM device_logins WHERE id = ?",
                              {id}, read_device);
}

// The first decision made in time wins. Once status has left 'pending', or expires_at has been
// reached, no row matches and the result is false, so an approval can't be turned into a refusal
// or moved to another user_id later.
bool DeviceLoginStore::decide(const std::string& id, const std::string& status,
                              const std::optional<std::string>& user_id) {
  return db_.exec(
             "UPDATE device_logins SET status = ?, user_id = ? WHERE id = ? AND status = 'pending' AND "
             "expires_at > ?",
             {status, db_opt(user_id), id, now_ms()}) > 0;
}

// Test and change are one statement, so if two requests try to use the same approved sign-in only
// one gets true. A pending sign-in, or one decided otherwise, gives false too.
bool DeviceLoginStore::consume(const std::string& id) {
  return db_.exec("UPDATE device_logins SET status = 'consumed' WHERE id = ? AND status = 'approved'", {id}) >
         0;
}

// ---- uploads

void UploadStore::insert(const Upload& u) {
  // created_at is taken from the clock here and isn't part of what find() reads back. A missing
  // width or height is stored as NULL.
  db_.exec(
      "INSERT INTO uploads (key, workspace_id, uploader_user_id, name, content_type, size, width, height, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {u.key, u.workspace_id, u.uploader_user_id, u.name, u.content_type, u.size, db_opt(u.width),
       db_opt(u.height), now_ms()});
}

std::optional<Upload> UploadStore::find(const std::string& key) {
  return db_.one<Upload>(
      "SELECT key, workspace_id, uploader_user_id, name, content_type, size, width, height FROM uploads "
      "WHERE key = ?",
      {key}, [](const Row& r) {
        return Upload{r.text(0), r.text(1),    r.text(2),        r.text(3),
                      r.text(4), r.integer(5), r.opt_integer(6), r.opt_integer(7)};
      });
}

// SUM over no rows is NULL in SQL; COALESCE turns it into 0 for a workspace without uploads.
std::int64_t UploadStore::bytes_used(const std::string& workspace_id) {
  return db_.count("SELECT COALESCE(SUM(size), 0) FROM uploads WHERE workspace_id = ?", {workspace_id});
}

// ---- outbox

std::int64_t OutboxStore::add(const std::string& kind, const std::string& recipient,
                              const std::string& subject, const std::string& body) {
  // count() serves here to run a statement that yields a single integer: RETURNING makes the
  // INSERT answer with the new id.
  return db_.count(
      "INSERT INTO outbox (kind, recipient, subject, body, created_at) VALUES (?, ?, ?, ?, ?) RETURNING id",
      {kind, recipient, subject, body, now_ms()});
}

// Sorted by id rather than created_at, so mails written in the same millisecond still have a
// definite order, highest id first.
std::vector<OutboxMail> OutboxStore::latest(std::size_t limit) {
  std::vector<OutboxMail> out;
  db_.query(
      "SELECT id, kind, recipient, subject, body, created_at FROM outbox ORDER BY id DESC LIMIT ?",
      {static_cast<std::int64_t>(limit)}, [&](const Row& r) {
        out.push_back(OutboxMail{r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.integer(5)});
      });
  return out;
}

// ---- telemetry

void TelemetryStore::add(const std::string& kind, const std::string& body_json) {
  // The insert and the trimming take effect together at commit().
  auto tx = db_.transaction();
  db_.exec("INSERT INTO telemetry (kind, received_at, body_json) VALUES (?, ?, ?)",
           {kind, now_ms(), body_json});
  // Keeps the capacity_ highest ids of this kind and leaves other kinds alone, which is why kind
  // is bound in both the outer and the inner query. With capacity_ 3 and rows 1, 2, 3 stored,
  // adding row 4 deletes row 1.
  db_.exec(
      "DELETE FROM telemetry WHERE kind = ? AND id NOT IN "
      "(SELECT id FROM telemetry WHERE kind = ? ORDER BY id DESC LIMIT ?)",
      {kind, kind, static_cast<std::int64_t>(capacity_)});
  tx.commit();
}

std::int64_t TelemetryStore::count(const std::string& kind) {
  return db_.count("SELECT COUNT(*) FROM telemetry WHERE kind = ?", {kind});
}

}  // namespace brindlow::server
