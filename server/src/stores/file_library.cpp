/*
 * Finds the files attached to messages and detaches them. Attachments live as JSON text in the
 * message row, so detach() rewrites that text and referenced() searches it. forget_upload()
 * deletes the upload's row without looking at messages, so a caller who needs that check asks
 * referenced() first.
 */
#include "server/stores/file_library.hpp"

#include <nlohmann/json.hpp>

namespace brindlow::server {

std::vector<MessageFiles> FileLibrary::visible_messages_with_files(const std::string& workspace_id,
                                                                   const std::string& member_id,
                                                                   std::size_t limit) {
  std::vector<MessageFiles> out;
  // Follows the same rule as can_view: public channels are open to the workspace, anything else
  // needs membership. Comparing with '[]' works as text because detach() writes exactly that when
  // the last attachment goes.
  db_.query(
      "SELECT m.id, m.conversation_id, m.member_id, m.ts, m.attachments_json FROM messages m "
      "JOIN conversations c ON c.id = m.conversation_id "
      "WHERE c.workspace_id = ? AND m.deleted_at IS NULL AND m.attachments_json <> '[]' "
      "AND ((c.kind = 'channel' AND c.private = 0) OR EXISTS (SELECT 1 FROM conversation_members cm "
      "  WHERE cm.conversation_id = c.id AND cm.member_id = ?)) "
      "ORDER BY m.ts DESC, m.id LIMIT ?",
      {workspace_id, member_id, static_cast<std::int64_t>(limit)}, [&](const Row& r) {
        out.push_back({r.text(0), r.text(1), r.text(2), r.integer(3), r.text(4)});
      });
  return out;
}

// False when the message has no such attachment or its JSON is not an array; nothing is written
// then.
bool FileLibrary::detach(const std::string& message_id, const std::string& key) {
  auto tx = db_.transaction();
  auto current = db_.one<std::string>("SELECT attachments_json FROM messages WHERE id = ?", {message_id},
                                      [](const Row& r) { return r.text(0); });
  auto list = nlohmann::json::parse(current.value_or("[]"), nullptr, false);
  if (!list.is_array()) return false;
  nlohmann::json kept = nlohmann::json::array();
  bool found = false;
  for (const auto& a : list) {
    if (a.is_object() && a.value("key", "") == key) {
      found = true;
      continue;
    }
    kept.push_back(a);
  }
  if (!found) return false;
  db_.exec("UPDATE messages SET attachments_json = ? WHERE id = ?", {kept.dump(), message_id});
  tx.commit();
  return true;
}

// The search relies on compact JSON without a space after the colon, as dump() writes it. For key
// a_1 the pattern is %"key":"a!_1"%; unescaped, "_" would match any character and a file ab1 would
// count as well. The closing quote stops a_1 from matching a_12. Deleted messages are searched
// too.
bool FileLibrary::referenced(const std::string& key) {
  // Keys are [a-z0-9_]; "_" is escaped so the pattern matches the key literally.
  std::string pattern = "%\"key\":\"";
  for (char c : key) {
    if (c == '_' || c == '%' || c == '!') pattern += '!';
    pattern += c;
  }
  pattern += "\"%";
  return db_.count("SELECT COUNT(*) FROM messages WHERE attachments_json LIKE ? ESCAPE '!'", {pattern}) > 0;
}

void FileLibrary::forget_upload(const std::string& key) {
  db_.exec("DELETE FROM uploads WHERE key = ?", {key});
}

}  // namespace brindlow::server
