/*
 * Creates, looks up, renews and ends workspace invitations kept in the invites table. create() and
 * renew_token() return the plain token while the row gets only its hash, so find_by_token() hashes
 * its argument and compares hashes. find() and find_by_token() return a row whatever its state,
 * which leaves the checks of expires_at, accepted_at and revoked_at to the caller. The SELECTs
 * share one column list, read back by position.
 */
#include "server/stores/invites.hpp"

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
// The order is tied to the indexes in read_invite: a column added or moved here has to move there
// too. token_hash isn't listed, so an Invite read back carries no trace of the token.
constexpr const char* kInviteColumns =
    "id, workspace_id, kind, email, role, created_by, created_at, expires_at, accepted_at, revoked_at, "
    "last_sent_at";
Invite read_invite(const Row& r) {
  return Invite{r.text(0),    r.text(1),    r.text(2),        r.opt_text(3),    r.text(4),        r.text(5),
                r.integer(6), r.integer(7), r.opt_integer(8), r.opt_integer(9), r.opt_integer(10)};
}
}  // namespace

std::pair<Invite, std::string> InviteStore::create(const std::string& workspace_id, const std::string& kind,
                                                   const std::optional<std::string>& email,
                                                   const std::string& created_by, std::int64_t ttl_ms) {
  // This is the one moment the new token exists in plain form; losing the returned string means
  // calling renew_token().
  auto token = random_token(24);
  auto now = now_ms();
  // The role is fixed to "member" here. The three trailing nullopts are accepted_at, revoked_at
  // and last_sent_at, which the INSERT leaves out.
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

std::optional<Invite> InviteStore::find_by_token(const std::string& token) {
  return db_.one<Invite>(std::string("SELECT ") + kInviteColumns + " FROM invites WHERE token_hash = ?",
                         {hash_secret(token)}, read_invite);
}

std::optional<Invite> InviteStore::find(const std::string& id) {
  return db_.one<Invite>(std::string("SELECT ") + kInviteColumns + " FROM invites WHERE id = ?", {id},
                         read_invite);
}

// Expiry isn't tested, so an invitation past expires_at still counts as pending as long as it was
// neither accepted nor revoked. The order puts the newest one first if an address was invited more
// than once.
std::optional<Invite> InviteStore::pending_for(const std::string& workspace_id, const std::string& email) {
  return db_.one<Invite>(std::string("SELECT ") + kInviteColumns +
                             " FROM invites WHERE workspace_id = ? AND kind = 'email' AND email = ? AND "
                             "accepted_at IS NULL AND revoked_at IS NULL ORDER BY created_at DESC",
                         {workspace_id, email}, read_invite);
}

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

// Overwriting token_hash makes the earlier token stop matching in find_by_token(). The new
// lifetime runs from now, not from the old expires_at. The id must belong to an existing invite,
// since the update's row count isn't looked at.
std::string InviteStore::renew_token(const std::string& id, std::int64_t ttl_ms) {
  auto token = random_token(24);
  db_.exec("UPDATE invites SET token_hash = ?, expires_at = ? WHERE id = ?",
           {hash_secret(token), now_ms() + ttl_ms, id});
  return token;
}

void InviteStore::mark_sent(const std::string& id) {
  db_.exec("UPDATE invites SET last_sent_at = ? WHERE id = ?", {now_ms(), id});
}

void InviteStore::mark_accepted(const std::string& id) {
  // Share links stay usable by others until they expire; an email invitation is used up.
  db_.exec("UPDATE invites SET accepted_at = ? WHERE id = ? AND kind = 'email'", {now_ms(), id});
}

// True only for the call that really revoked the invite. An unknown id, another workspace's invite
// or one already revoked changes no row, so the first revoked_at is kept.
bool InviteStore::revoke(const std::string& id, const std::string& workspace_id) {
  return db_.exec(
             "UPDATE invites SET revoked_at = ? WHERE id = ? AND workspace_id = ? AND revoked_at IS NULL",
             {now_ms(), id, workspace_id}) > 0;
}

}  // namespace brindlow::server
