/*
 * Keeps users, their avatar records, login sessions and mailed tokens in SQL tables through a
 * shared database handle. Session and mail tokens are created here, handed back to the caller in
 * plain form once, and stored only as hashes, so a later lookup hashes the presented token and
 * compares. Times are epoch milliseconds, and the lookups of sessions and mail tokens apply expiry
 * in the query itself. The bulk removals return the ids or keys they took out, so the caller can
 * clean up whatever else hangs on them.
 */
#include "server/stores/accounts.hpp"

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// read_user takes these columns by position, from id at 0 to created_at at 13. A column added or
// moved here must be added or moved there and in the User fields, or values land in the wrong
// members.
constexpr const char* kUserColumns =
    "id, email, name, handle, password_hash, email_verified, ui_language, avatar_url, status_emoji, "
    "status_text, "
    "status_expires_at, current_workspace_id, is_operator, created_at";

User read_user(const Row& r) {
  return User{r.text(0),         r.text(1),      r.text(2),     r.text(3),     r.opt_text(4),
              r.boolean(5),      r.opt_text(6),  r.opt_text(7), r.opt_text(8), r.opt_text(9),
              r.opt_integer(10), r.opt_text(11), r.boolean(12), r.integer(13)};
}

// Both session lookups must select id, user_id, spectator_workspace_id, expires_at and
// current_workspace_id in this order, since the columns are read by index.
Session read_session(const Row& r) {
  return Session{r.text(0), r.opt_text(1), r.opt_text(2), r.integer(3), r.opt_text(4)};
}

}  // namespace

User AccountStore::create_user(const std::string& email, const std::string& name, const std::string& handle,
                               const std::optional<std::string>& password_hash, bool email_verified) {
  // The result is built in memory and not read back. Columns that the insert leaves out, such as
  // is_operator, take the table's defaults.
  User u;
  u.id = random_id("u_");
  u.email = email;
  u.name = name;
  u.handle = handle;
  u.password_hash = password_hash;
  u.email_verified = email_verified;
  u.created_at = now_ms();
  db_.exec(
      "INSERT INTO users (id, email, name, handle, password_hash, email_verified, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {u.id, email, name, handle, db_opt(password_hash), static_cast<std::int64_t>(email_verified),
       u.created_at});
  return u;
}

std::optional<User> AccountStore::find(const std::string& id) {
  return db_.one<User>(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?", {id}, read_user);
}

std::optional<User> AccountStore::find_by_email(const std::string& email) {
  return db_.one<User>(std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ?", {email},
                       read_user);
}

bool AccountStore::handle_taken(const std::string& handle) {
  return db_.count("SELECT COUNT(*) FROM users WHERE handle = ?", {handle}) > 0;
}

void AccountStore::set_language(const std::string& user_id, const std::optional<std::string>& language) {
  db_.exec("UPDATE users SET ui_language = ? WHERE id = ?", {db_opt(language), user_id});
}

void AccountStore::set_current_workspace(const std::string& user_id,
                                         const std::optional<std::string>& workspace_id) {
  db_.exec("UPDATE users SET current_workspace_id = ? WHERE id = ?", {db_opt(workspace_id), user_id});
}

// Separate from set_current_workspace: users and sessions each have a current_workspace_id column,
// and writing one leaves the other as it was.
void AccountStore::set_session_workspace(const std::string& session_id,
                                         const std::optional<std::string>& workspace_id) {
  db_.exec("UPDATE sessions SET current_workspace_id = ? WHERE id = ?", {db_opt(workspace_id), session_id});
}

// An absent field is left untouched, and a change with no fields runs no statement.
void AccountStore::update_profile(const std::string& user_id, const ProfileChange& change) {
  if (change.name) db_.exec("UPDATE users SET name = ? WHERE id = ?", {*change.name, user_id});
  if (change.handle) db_.exec("UPDATE users SET handle = ? WHERE id = ?", {*change.handle, user_id});
  // Verification belongs to the address, so the flag is cleared in the same statement that
  // replaces it. set_email_verified raises it again.
  if (change.email)
    db_.exec("UPDATE users SET email = ?, email_verified = 0 WHERE id = ?", {*change.email, user_id});
}

// Writes all three columns together, so unlike update_profile an absent member does not keep the
// stored value.
void AccountStore::set_status(const std::string& user_id, const UserStatus& status) {
  db_.exec("UPDATE users SET status_emoji = ?, status_text = ?, status_expires_at = ? WHERE id = ?",
           {db_opt(status.emoji), db_opt(status.text), db_opt(status.expires_at), user_id});
}

void AccountStore::set_avatar_url(const std::string& user_id, const std::optional<std::string>& url) {
  db_.exec("UPDATE users SET avatar_url = ? WHERE id = ?", {db_opt(url), user_id});
}

void AccountStore::delete_user(const std::string& user_id) {
  db_.exec("DELETE FROM users WHERE id = ?", {user_id});
}

void AccountStore::insert_avatar(const Avatar& avatar) {
  // The creation time is taken here; Avatar has no member for it, and find_avatar does not return
  // it.
  db_.exec("INSERT INTO avatars (key, user_id, content_type, size, created_at) VALUES (?, ?, ?, ?, ?)",
           {avatar.key, avatar.user_id, avatar.content_type, avatar.size, now_ms()});
}

std::optional<Avatar> AccountStore::find_avatar(const std::string& key) {
  return db_.one<Avatar>("SELECT key, user_id, content_type, size FROM avatars WHERE key = ?", {key},
                         [](const Row& r) {
                           return Avatar{r.text(0), r.text(1), r.text(2), r.integer(3)};
                         });
}

// With rows k1, k2 and k3 and keep set to k3, this returns k1 and k2 and leaves k3 in place. Only
// the table rows go; the caller gets the keys to deal with whatever is stored under them.
std::vector<std::string> AccountStore::forget_avatars(const std::string& user_id, const std::string& keep) {
  std::vector<std::string> keys;
  // The keys must be collected before the delete, which uses the same condition, because
  // afterwards they can no longer be read.
  db_.query("SELECT key FROM avatars WHERE user_id = ? AND key != ?", {user_id, keep},
            [&](const Row& r) { keys.push_back(r.text(0)); });
  db_.exec("DELETE FROM avatars WHERE user_id = ? AND key != ?", {user_id, keep});
  return keys;
}

void AccountStore::set_password_hash(const std::string& user_id, const std::string& hash) {
  // The value is stored as given, so it must already be a hash. Existing sessions stay valid;
  // delete_sessions_of is the call that ends them.
  db_.exec("UPDATE users SET password_hash = ? WHERE id = ?", {hash, user_id});
}

void AccountStore::set_email_verified(const std::string& user_id) {
  db_.exec("UPDATE users SET email_verified = 1 WHERE id = ?", {user_id});
}

void AccountStore::set_operator(const std::string& user_id, bool on) {
  db_.exec("UPDATE users SET is_operator = ? WHERE id = ?", {static_cast<std::int64_t>(on), user_id});
}

NewSession AccountStore::create_session(const std::optional<std::string>& user_id,
                                        const std::optional<std::string>& spectator_workspace_id,
                                        std::int64_t ttl_ms) {
  NewSession out;
  out.token = random_token();
  out.session.id = random_id("s_");
  out.session.user_id = user_id;
  out.session.spectator_workspace_id = spectator_workspace_id;
  // One clock reading serves both columns, so expires_at is exactly created_at plus the ttl: 1000
  // and a ttl of 500 give 1500.
  auto now = now_ms();
  out.session.expires_at = now + ttl_ms;
  db_.exec(
      "INSERT INTO sessions (id, token_hash, user_id, spectator_workspace_id, created_at, expires_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {out.session.id, hash_secret(out.token), db_opt(user_id), db_opt(spectator_workspace_id), now,
       out.session.expires_at});
  return out;
}

std::optional<Session> AccountStore::find_session(const std::string& token) {
  // An expired row is treated as missing even while it is still in the table. The comparison is
  // strict: a session with expires_at 5000 is found at 4999 but not at 5000.
  return db_.one<Session>(
      "SELECT id, user_id, spectator_workspace_id, expires_at, current_workspace_id FROM sessions WHERE "
      "token_hash = ? AND expires_at > ?",
      {hash_secret(token), now_ms()}, read_session);
}

// Applies the same expiry rule as find_session, for callers that hold the session's id and not its
// token.
std::optional<Session> AccountStore::find_session_by_id(const std::string& session_id) {
  return db_.one<Session>(
      "SELECT id, user_id, spectator_workspace_id, expires_at, current_workspace_id FROM sessions WHERE id = "
      "? AND expires_at > ?",
      {session_id, now_ms()}, read_session);
}

void AccountStore::delete_session(const std::string& session_id) {
  db_.exec("DELETE FROM sessions WHERE id = ?", {session_id});
}

// Ends the user's sessions except `keep`, for instance the one making the request, and returns the
// ended ids. They are read first because the delete removes them.
std::vector<std::string> AccountStore::delete_sessions_of(const std::string& user_id,
                                                          const std::string& keep) {
  std::vector<std::string> ids;
  db_.query("SELECT id FROM sessions WHERE user_id = ? AND id != ?", {user_id, keep},
            [&](const Row& r) { ids.push_back(r.text(0)); });
  db_.exec("DELETE FROM sessions WHERE user_id = ? AND id != ?", {user_id, keep});
  return ids;
}

std::string AccountStore::create_mail_token(const std::string& purpose, const std::string& user_id,
                                            std::int64_t ttl_ms) {
  auto token = random_token();
  db_.exec("INSERT INTO auth_tokens (token_hash, purpose, user_id, expires_at) VALUES (?, ?, ?, ?)",
           {hash_secret(token), purpose, user_id, now_ms() + ttl_ms});
  return token;
}

// Returns the user the token was issued to, or nothing if it is unknown, expired, already used or
// made for another purpose. A purpose mismatch does not use the token up.
std::optional<std::string> AccountStore::consume_mail_token(const std::string& purpose,
                                                            const std::string& token) {
  auto tx = db_.transaction();
  auto user = db_.one<std::string>(
      "SELECT user_id FROM auth_tokens WHERE token_hash = ? AND purpose = ? AND used_at IS NULL AND "
      "expires_at > ?",
      {hash_secret(token), purpose, now_ms()}, [](const Row& r) { return r.text(0); });
  // The row is marked and not deleted; once used_at is set, the lookup above no longer matches it.
  if (user)
    db_.exec("UPDATE auth_tokens SET used_at = ? WHERE token_hash = ?", {now_ms(), hash_secret(token)});
  tx.commit();
  return user;
}

}  // namespace brindlow::server
