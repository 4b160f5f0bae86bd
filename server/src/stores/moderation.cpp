/*
 * Stores which members block each other and the reports members file about messages or other
 * members. A block is a directed pair with one row per pair, so adding it again changes nothing. A
 * report is inserted as 'open' and moves to 'closed' once, either alone through resolve() or with
 * the other open reports on the same message through resolve_for_message(). Both closing
 * statements test for 'open', so an earlier decision is never overwritten.
 */
#include "server/stores/moderation.hpp"

#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
// Has to follow the indexes in read_report. resolved_by is written when a report is closed but
// isn't read back here.
constexpr const char* kReportColumns =
    "id, workspace_id, reporter_member_id, target_kind, target_member_id, message_id, reason, note, "
    "snapshot_json, status, resolution, resolved_at, created_at";
Report read_report(const Row& r) {
  return Report{r.text(0), r.text(1), r.text(2), r.text(3),      r.text(4),         r.opt_text(5), r.text(6),
                r.text(7), r.text(8), r.text(9), r.opt_text(10), r.opt_integer(11), r.integer(12)};
}
}  // namespace

// Newest block first; the member id settles the order of blocks made in the same millisecond.
std::vector<Block> BlockStore::list(const std::string& blocker_member_id) {
  std::vector<Block> out;
  db_.query(
      "SELECT blocked_member_id, created_at FROM member_blocks WHERE blocker_member_id = ? "
      "ORDER BY created_at DESC, blocked_member_id",
      {blocker_member_id}, [&](const Row& r) {
        out.push_back(Block{r.text(0), r.integer(1)});
      });
  return out;
}

Block BlockStore::add(const std::string& workspace_id, const std::string& blocker_member_id,
                      const std::string& blocked_member_id) {
  // The transaction keeps the insert and the read after it together, so the row can't be removed
  // by someone else in between.
  auto tx = db_.transaction();
  db_.exec(
      "INSERT INTO member_blocks (blocker_member_id, blocked_member_id, workspace_id, created_at) "
      "VALUES (?, ?, ?, ?) ON CONFLICT (blocker_member_id, blocked_member_id) DO NOTHING",
      {blocker_member_id, blocked_member_id, workspace_id, now_ms()});
  // After a conflict the row still holds its first created_at, so the time is read back instead of
  // using now_ms(). Blocking at 1000 and again at 2000 returns 1000 both times. count() is used as
  // a reader for one integer.
  auto at =
      db_.count("SELECT created_at FROM member_blocks WHERE blocker_member_id = ? AND blocked_member_id = ?",
                {blocker_member_id, blocked_member_id});
  tx.commit();
  return Block{blocked_member_id, at};
}

// False means there was no such block to lift.
bool BlockStore::remove(const std::string& blocker_member_id, const std::string& blocked_member_id) {
  return db_.exec("DELETE FROM member_blocks WHERE blocker_member_id = ? AND blocked_member_id = ?",
                  {blocker_member_id, blocked_member_id}) > 0;
}

// Looks in one direction only: if A blocks B, blocks(A, B) is true while blocks(B, A) depends on a
// row of its own.
bool BlockStore::blocks(const std::string& blocker_member_id, const std::string& blocked_member_id) {
  return db_.count("SELECT COUNT(*) FROM member_blocks WHERE blocker_member_id = ? AND blocked_member_id = ?",
                   {blocker_member_id, blocked_member_id}) > 0;
}

// Finds a member's still open report on the same target, which lets a caller notice a repeated
// report. target_id is a message id when target_kind is "message" and a member id otherwise.
std::optional<Report> ReportStore::open_by(const std::string& reporter_member_id,
                                           const std::string& target_kind, const std::string& target_id) {
  // The column name can't be bound as a parameter, so it is one of two fixed literals and no
  // caller text reaches the SQL. The target_kind test in the query is needed as well, because
  // message reports also fill target_member_id and would otherwise match a report on the member.
  auto target_column = target_kind == "message" ? "message_id" : "target_member_id";
  return db_.one<Report>(std::string("SELECT ") + kReportColumns +
                             " FROM reports WHERE reporter_member_id = ? AND target_kind = ? AND " +
                             target_column + " = ? AND status = 'open' ORDER BY created_at",
                         {reporter_member_id, target_kind, target_id}, read_report);
}

// The row starts as 'open' whatever r.status says, and r.resolution and r.resolved_at aren't
// stored. The id and created_at have to be filled in by the caller.
void ReportStore::add(const Report& r) {
  db_.exec(
      "INSERT INTO reports (id, workspace_id, reporter_member_id, target_kind, target_member_id, message_id, "
      "reason, note, snapshot_json, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'open', ?)",
      {r.id, r.workspace_id, r.reporter_member_id, r.target_kind, r.target_member_id, db_opt(r.message_id),
       r.reason, r.note, r.snapshot_json, r.created_at});
}

// Requiring the workspace makes a report of another workspace look the same as one that doesn't
// exist.
std::optional<Report> ReportStore::find(const std::string& id, const std::string& workspace_id) {
  return db_.one<Report>(
      std::string("SELECT ") + kReportColumns + " FROM reports WHERE id = ? AND workspace_id = ?",
      {id, workspace_id}, read_report);
}

std::vector<Report> ReportStore::list(const std::string& workspace_id, const std::string& status,
                                      std::int64_t limit) {
  std::vector<Report> out;
  // Handled reports are ordered by when they were handled, so the latest decision comes first.
  std::string order = status == "open" ? "created_at DESC, id DESC" : "resolved_at DESC, id DESC";
  // Splicing order in is fine for the SQL text because it is one of the two literals above; status
  // itself is bound. The id settles equal times, so the cut made by LIMIT is repeatable.
  db_.query(std::string("SELECT ") + kReportColumns +
                " FROM reports WHERE workspace_id = ? AND status = ? ORDER BY " + order + " LIMIT ?",
            {workspace_id, status, limit}, [&](const Row& r) { out.push_back(read_report(r)); });
  return out;
}

// False if the report is unknown or already closed, so of two moderators deciding at once only one
// gets true. There is no workspace argument here; find() is the lookup that ties an id to a
// workspace.
bool ReportStore::resolve(const std::string& id, const std::string& resolution,
                          const std::string& by_member_id, std::int64_t at) {
  return db_.exec(
             "UPDATE reports SET status = 'closed', resolution = ?, resolved_by = ?, resolved_at = ? "
             "WHERE id = ? AND status = 'open'",
             {resolution, by_member_id, at, id}) > 0;
}

// Closes each report still open on the message in one statement, whoever filed it. Reports closed
// before keep their own resolution, resolved_by and time.
void ReportStore::resolve_for_message(const std::string& message_id, const std::string& by_member_id,
                                      std::int64_t at) {
  db_.exec(
      "UPDATE reports SET status = 'closed', resolution = 'remove_message', resolved_by = ?, resolved_at = ? "
      "WHERE message_id = ? AND status = 'open'",
      {by_member_id, at, message_id});
}

}  // namespace brindlow::server
