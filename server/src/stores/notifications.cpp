/*
 * Keeps each member's notifications and their read state. add() stores one under a fresh id,
 * page() walks them from newest to oldest with a cursor that parse_cursor() takes apart, and the
 * mark_ methods set read_at. These updates touch only rows whose read_at is still NULL, so the
 * time of the first reading stays and the results cover just what really changed.
 */
#include "server/stores/notifications.hpp"

#include <charconv>

#include "server/util/crypto.hpp"

namespace brindlow::server {
namespace {

// read_notification reads these by position, with the optional links at 6 to 9 and read_at at 11.
constexpr const char* kColumns =
    "id, workspace_id, member_id, kind, title, body, link, conversation_id, message_id, task_id, created_at, "
    "read_at";

Notification read_notification(const Row& r) {
  return Notification{r.text(0),     r.text(1),     r.text(2),     r.text(3),
                      r.text(4),     r.text(5),     r.opt_text(6), r.opt_text(7),
                      r.opt_text(8), r.opt_text(9), r.integer(10), r.opt_integer(11)};
}

}  // namespace

// Any id set by the caller is replaced, so use the returned copy. created_at is stored as given,
// and it decides where page() places the notification.
Notification NotificationStore::add(Notification n) {
  n.id = random_id("ntf_");
  db_.exec(
      "INSERT INTO notifications (id, workspace_id, member_id, kind, title, body, link, conversation_id, "
      "message_id, task_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {n.id, n.workspace_id, n.member_id, n.kind, n.title, n.body, db_opt(n.link), db_opt(n.conversation_id),
       db_opt(n.message_id), db_opt(n.task_id), n.created_at});
  return n;
}

std::optional<Notification> NotificationStore::find(const std::string& id) {
  return db_.one<Notification>(std::string("SELECT ") + kColumns + " FROM notifications WHERE id = ?", {id},
                               read_notification);
}

std::optional<std::pair<std::int64_t, std::string>> NotificationStore::parse_cursor(const std::string& text) {
  // Splits at the first underscore, since ids contain one themselves: "1700_ntf_ab" gives 1700 and
  // "ntf_ab". Text without a separator, without a time or without an id is refused.
  auto sep = text.find('_');
  if (sep == std::string::npos || sep == 0 || sep + 1 >= text.size()) return std::nullopt;
  std::int64_t ms = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + sep, ms);
  // from_chars stops quietly at the first character that isn't a digit, so the end has to be
  // compared as well: "17x_ntf_ab" would otherwise pass as 17. A number too big for 64 bits is
  // reported in ec.
  if (ec != std::errc{} || end != text.data() + sep) return std::nullopt;
  return std::make_pair(ms, text.substr(sep + 1));
}

// limit must be at least 1, as next_before is made from the last item kept.
NotificationPage NotificationStore::page(const std::string& member_id, std::size_t limit,
                                         const std::optional<std::string>& before) {
  NotificationPage out;
  // Without a cursor, or with one that doesn't parse, the search starts above any real time and so
  // returns the newest page.
  std::int64_t before_ms = INT64_MAX;
  std::string before_id;
  if (before)
    if (auto c = parse_cursor(*before)) std::tie(before_ms, before_id) = *c;
  // (created_at, id) orders ties, so a page boundary inside one millisecond loses nothing.
  db_.query(std::string("SELECT ") + kColumns +
                " FROM notifications WHERE member_id = ? AND (created_at < ? OR (created_at = ? AND id < ?))"
                " ORDER BY created_at DESC, id DESC LIMIT ?",
            {member_id, before_ms, before_ms, before_id.empty() ? std::string("\x7f") : before_id,
             static_cast<std::int64_t>(limit + 1)},
            [&](const Row& r) { out.items.push_back(read_notification(r)); });
  if (out.items.size() > limit) {
    // The cursor names the last item kept, not the dropped one, because the next query takes rows
    // strictly before it.
    out.items.resize(limit);
    out.has_more = true;
    const auto& last = out.items.back();
    out.next_before = std::to_string(last.created_at) + "_" + last.id;
  }
  return out;
}

// False for an unknown id, someone else's notification or one already read.
bool NotificationStore::mark_read(const std::string& id, const std::string& member_id, std::int64_t at) {
  return db_.exec("UPDATE notifications SET read_at = ? WHERE id = ? AND member_id = ? AND read_at IS NULL",
                  {at, id, member_id}) > 0;
}

std::vector<std::string> NotificationStore::mark_conversation_read(const std::string& member_id,
                                                                   const std::string& conversation_id,
                                                                   std::int64_t at) {
  // Both statements need the same set of unread rows. Without the transaction a notification
  // arriving between them could be marked read and yet be missing from the returned ids.
  auto tx = db_.transaction();
  std::vector<std::string> ids;
  db_.query(
      "SELECT id FROM notifications WHERE member_id = ? AND conversation_id = ? AND read_at IS NULL ORDER BY "
      "id",
      {member_id, conversation_id}, [&](const Row& r) { ids.push_back(r.text(0)); });
  db_.exec(
      "UPDATE notifications SET read_at = ? WHERE member_id = ? AND conversation_id = ? AND read_at IS NULL",
      {at, member_id, conversation_id});
  tx.commit();
  return ids;
}

// Returns how many notifications changed, so 0 means nothing was unread.
int NotificationStore::mark_all_read(const std::string& member_id, std::int64_t at) {
  return db_.exec("UPDATE notifications SET read_at = ? WHERE member_id = ? AND read_at IS NULL",
                  {at, member_id});
}

}  // namespace brindlow::server
