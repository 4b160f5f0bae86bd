/*
 * Keeps channels, direct messages, their members and their messages in SQL tables, and works out
 * what a member has not read yet. A conversation row holds next_seq, the number its next message
 * takes, and a membership row holds last_read_seq, so unread messages are found among those with a
 * higher seq. Joining, posting, reading and marking unread set that position, and list_for_member
 * counts from it. Deleting a message only sets deleted_at and keeps the row, while remove() erases
 * a whole conversation with its messages.
 */
#include "server/stores/conversations.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// read_conversation picks these up by position, so both must change together. The "c." prefix
// obliges a query to alias conversations as c. list_for_member puts its own columns after these,
// from index 8 on, so a column added here shifts those as well.
constexpr const char* kConversationColumns =
    "c.id, c.workspace_id, c.kind, c.name, c.topic, c.private, c.archived, c.last_message_at";

Conversation read_conversation(const Row& r) {
  return Conversation{r.text(0),     r.text(1),    r.text(2),    r.opt_text(3),
                      r.opt_text(4), r.boolean(5), r.boolean(6), r.opt_integer(7)};
}

// The order must match the indexes in read_message. client_message_id is left out because it only
// serves the duplicate lookup in append_message and is not part of a Message.
constexpr const char* kMessageColumns =
    "id, conversation_id, seq, member_id, parent_id, body_md, attachments_json, mentions_json, "
    "reactions_json, "
    "reply_count, ts, edited_at, deleted_at, pinned_at, pinned_by";

Message read_message(const Row& r) {
  return Message{r.text(0),     r.text(1),         r.integer(2),      r.text(3),         r.opt_text(4),
                 r.text(5),     r.text(6),         r.text(7),         r.text(8),         r.integer(9),
                 r.integer(10), r.opt_integer(11), r.opt_integer(12), r.opt_integer(13), r.opt_text(14)};
}

}  // namespace

// The conversation row has to be inserted before the add_member calls: add_member copies the
// starting read position from that row and inserts nothing when it is missing. The returned struct
// is built from the arguments and not read back.
Conversation ConversationStore::create_channel(const std::string& workspace_id, const std::string& name,
                                               const std::string& topic, bool is_private,
                                               const std::vector<std::string>& member_ids) {
  auto tx = db_.transaction();
  // New channels go to the end of the list: if the highest position in the workspace is 4, this
  // one gets 5, and where no position is stored it gets 1. The maximum is taken over conversations
  // of both kinds, not just channels.
  auto position = db_.count("SELECT COALESCE(MAX(position), 0) + 1 FROM conversations WHERE workspace_id = ?",
                            {workspace_id});
  Conversation c{random_id("c_"), workspace_id, "channel", name, topic, is_private, false, std::nullopt};
  db_.exec(
      "INSERT INTO conversations (id, workspace_id, kind, name, topic, private, position, created_at) "
      "VALUES (?, ?, 'channel', ?, ?, ?, ?, ?)",
      {c.id, workspace_id, name, topic, static_cast<std::int64_t>(is_private), position, now_ms()});
  for (const auto& m : member_ids) add_member(c.id, m);
  tx.commit();
  return c;
}

// Makes a new conversation on each call, even if the same people already share one. find_dm does
// that lookup, so a caller who wants to reuse a conversation has to ask it first. A direct message
// is stored as private, which keeps it out of the public branch in can_view.
Conversation ConversationStore::create_dm(const std::string& workspace_id,
                                          const std::vector<std::string>& member_ids) {
  auto tx = db_.transaction();
  Conversation c{random_id("c_"), workspace_id, "dm", std::nullopt, std::nullopt, true, false, std::nullopt};
  db_.exec(
      "INSERT INTO conversations (id, workspace_id, kind, private, created_at) VALUES (?, ?, 'dm', 1, ?)",
      {c.id, workspace_id, now_ms()});
  for (const auto& m : member_ids) add_member(c.id, m);
  tx.commit();
  return c;
}

// The SELECT supplies the read position: with next_seq 8 the last number given out is 7, so the
// newcomer starts at 7. An unknown conversation yields no row, and nothing is inserted. For
// someone who is already a member the conflict clause keeps the stored role and read position, so
// this call cannot be used to change a role.
void ConversationStore::add_member(const std::string& conversation_id, const std::string& member_id,
                                   const std::string& role) {
  // New participants start with everything so far read, so joining never floods them with unread counts.
  db_.exec(
      "INSERT INTO conversation_members (conversation_id, member_id, role, last_read_at, last_read_seq) "
      "SELECT ?, ?, ?, ?, next_seq - 1 FROM conversations WHERE id = ? "
      "ON CONFLICT (conversation_id, member_id) DO NOTHING",
      {conversation_id, member_id, role, now_ms(), conversation_id});
}

// True only if a membership row was deleted. Role, mute flag and read position go with the row, so
// a later add_member starts afresh with everything read.
bool ConversationStore::remove_member(const std::string& conversation_id, const std::string& member_id) {
  return db_.exec("DELETE FROM conversation_members WHERE conversation_id = ? AND member_id = ?",
                  {conversation_id, member_id}) > 0;
}

std::optional<std::string> ConversationStore::member_role(const std::string& conversation_id,
                                                          const std::string& member_id) {
  return db_.one<std::string>(
      "SELECT role FROM conversation_members WHERE conversation_id = ? AND member_id = ?",
      {conversation_id, member_id}, [](const Row& r) { return r.text(0); });
}

// Sorted by rowid like member_ids(), so both list the members of a conversation in the same order.
std::vector<Participant> ConversationStore::participants(const std::string& conversation_id) {
  std::vector<Participant> out;
  db_.query("SELECT member_id, role FROM conversation_members WHERE conversation_id = ? ORDER BY rowid",
            {conversation_id}, [&](const Row& r) {
              out.push_back({r.text(0), r.text(1)});
            });
  return out;
}

// Combines the conversation, its participants and the reader's own settings. Someone who is not a
// member still gets a result, with muted false and no last_read_at, because the second query then
// finds no row. Access is therefore not decided here; can_view answers that.
std::optional<ConversationDetail> ConversationStore::detail(const std::string& conversation_id,
                                                            const std::string& member_id) {
  auto c = find(conversation_id);
  if (!c) return std::nullopt;
  ConversationDetail d{*c, participants(conversation_id), false, std::nullopt};
  db_.query(
      "SELECT muted, last_read_at FROM conversation_members WHERE conversation_id = ? AND member_id = ?",
      {conversation_id, member_id}, [&](const Row& r) {
        d.muted = r.boolean(0);
        d.last_read_at = r.opt_integer(1);
      });
  return d;
}

// Looks for a set of people, not a list: the argument is sorted and stripped of duplicates, so {b,
// a, b} and {a, b} find the same conversation. It is taken by value because it is reordered in
// place.
std::optional<Conversation> ConversationStore::find_dm(const std::string& workspace_id,
                                                       std::vector<std::string> member_ids) {
  std::sort(member_ids.begin(), member_ids.end());
  member_ids.erase(std::unique(member_ids.begin(), member_ids.end()), member_ids.end());
  if (member_ids.empty()) return std::nullopt;
  // Candidates contain the first member; the one whose participant set is exactly the wanted set wins,
  // oldest first, so every client lands in the same conversation.
  std::vector<std::string> candidates;
  db_.query(
      "SELECT c.id FROM conversations c JOIN conversation_members cm ON cm.conversation_id = c.id "
      "WHERE c.workspace_id = ? AND c.kind = 'dm' AND cm.member_id = ? ORDER BY c.created_at, c.id",
      {workspace_id, member_ids.front()}, [&](const Row& r) { candidates.push_back(r.text(0)); });
  for (const auto& id : candidates) {
    // Both sides are sorted, so == compares whole sets. When {a, b} is wanted, a conversation of
    // a, b and c is a candidate too, since it contains a, but it fails here. this-> is needed
    // because the parameter hides the method of the same name.
    auto ids = this->member_ids(id);
    std::sort(ids.begin(), ids.end());
    if (ids == member_ids) return find(id);
  }
  return std::nullopt;
}

// A missing topic means "leave it as it is", which is why there are two statements; the name is
// written in both cases.
void ConversationStore::update_channel(const std::string& conversation_id, const std::string& name,
                                       const std::optional<std::string>& topic) {
  if (topic) {
    db_.exec("UPDATE conversations SET name = ?, topic = ? WHERE id = ?", {name, *topic, conversation_id});
  } else {
    db_.exec("UPDATE conversations SET name = ? WHERE id = ?", {name, conversation_id});
  }
}

void ConversationStore::set_archived(const std::string& conversation_id, bool archived) {
  db_.exec("UPDATE conversations SET archived = ? WHERE id = ?",
           {static_cast<std::int64_t>(archived), conversation_id});
}

bool ConversationStore::set_muted(const std::string& conversation_id, const std::string& member_id,
                                  bool muted) {
  return db_.exec("UPDATE conversation_members SET muted = ? WHERE conversation_id = ? AND member_id = ?",
                  {static_cast<std::int64_t>(muted), conversation_id, member_id}) > 0;
}

// Someone without a membership row counts as not muted.
bool ConversationStore::is_muted(const std::string& conversation_id, const std::string& member_id) {
  return db_.count(
             "SELECT COUNT(*) FROM conversation_members WHERE conversation_id = ? AND member_id = ? AND "
             "muted = 1",
             {conversation_id, member_id}) > 0;
}

// Rows that refer to the conversation go first and the conversation itself last, so no step leaves
// messages, members or notifications pointing at a conversation that is gone. Unlike
// delete_message, this removes the rows for good.
void ConversationStore::remove(const std::string& conversation_id) {
  auto tx = db_.transaction();
  db_.exec("DELETE FROM notifications WHERE conversation_id = ?", {conversation_id});
  db_.exec("DELETE FROM messages WHERE conversation_id = ?", {conversation_id});
  db_.exec("DELETE FROM conversation_members WHERE conversation_id = ?", {conversation_id});
  db_.exec("DELETE FROM conversations WHERE id = ?", {conversation_id});
  tx.commit();
}

// Goes through add_member, so channels the member is already in keep their role and read position,
// and in the others the existing history counts as read. Calling it again only adds channels that
// are still lacking.
void ConversationStore::join_public_channels(const std::string& workspace_id, const std::string& member_id) {
  for (const auto& id : public_channel_ids(workspace_id)) add_member(id, member_id);
}

std::optional<Conversation> ConversationStore::find(const std::string& id) {
  return db_.one<Conversation>(
      std::string("SELECT ") + kConversationColumns + " FROM conversations c WHERE c.id = ?", {id},
      read_conversation);
}

std::vector<std::string> ConversationStore::member_ids(const std::string& conversation_id) {
  std::vector<std::string> out;
  db_.query("SELECT member_id FROM conversation_members WHERE conversation_id = ? ORDER BY rowid",
            {conversation_id}, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

bool ConversationStore::is_member(const std::string& conversation_id, const std::string& member_id) {
  return db_.count("SELECT COUNT(*) FROM conversation_members WHERE conversation_id = ? AND member_id = ?",
                   {conversation_id, member_id}) > 0;
}

// The workspace is compared first, so an id from another workspace is refused even for a member of
// that conversation. A public channel is then visible without membership, also when member_id is
// empty. Private channels and direct messages need a membership row.
bool ConversationStore::can_view(const std::string& conversation_id, const std::string& workspace_id,
                                 const std::string& member_id) {
  auto c = find(conversation_id);
  if (!c || c->workspace_id != workspace_id) return false;
  if (c->kind == "channel" && !c->is_private) return true;
  return !member_id.empty() && is_member(conversation_id, member_id);
}

std::vector<std::string> ConversationStore::public_channel_ids(const std::string& workspace_id) {
  std::vector<std::string> out;
  db_.query(
      "SELECT id FROM conversations WHERE workspace_id = ? AND kind = 'channel' AND private = 0 ORDER BY "
      "position",
      {workspace_id}, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

// The inner join on the reader's membership drops conversations they have not joined, public
// channels included; list_public covers those. Example with last_read_seq 5: message 6 is the
// reader's own, 7 a thread reply, 8 deleted, and 9 comes from someone else and names the reader,
// which gives one unread message and one mention. Channels come first by position, then the rest,
// where the latest activity decides between equal positions.
std::vector<ConversationSummary> ConversationStore::list_for_member(const std::string& workspace_id,
                                                                    const std::string& member_id) {
  std::vector<ConversationSummary> out;
  // Unread: top-level, not deleted, from someone else, after the read position. Mentions: those naming the
  // reader.
  db_.query(
      std::string("SELECT ") + kConversationColumns +
          ", cm.muted, cm.last_read_at,"
          " (SELECT COUNT(*) FROM messages m WHERE m.conversation_id = c.id AND m.seq > cm.last_read_seq"
          "   AND m.parent_id IS NULL AND m.deleted_at IS NULL AND m.member_id != cm.member_id),"
          " (SELECT COUNT(*) FROM messages m WHERE m.conversation_id = c.id AND m.seq > cm.last_read_seq"
          "   AND m.parent_id IS NULL AND m.deleted_at IS NULL AND m.member_id != cm.member_id"
          "   AND " +
          db_.json_array_contains("m.mentions_json", "cm.member_id") +
          ")"
          " FROM conversations c JOIN conversation_members cm ON cm.conversation_id = c.id AND cm.member_id "
          "= ?"
          " WHERE c.workspace_id = ?"
          " ORDER BY CASE c.kind WHEN 'channel' THEN 0 ELSE 1 END, c.position,"
          "   COALESCE(c.last_message_at, 0) DESC, c.id",
      {member_id, workspace_id}, [&](const Row& r) {
        // Indexes 0 to 7 belong to read_conversation; 8 to 11 are the columns this query adds, in
        // the order they are selected.
        ConversationSummary s;
        s.conversation = read_conversation(r);
        s.muted = r.boolean(8);
        s.last_read_at = r.opt_integer(9);
        s.unread_count = r.integer(10);
        s.unread_mentions = r.integer(11);
        out.push_back(std::move(s));
      });
  // Members are loaded once the main query has finished, so no query runs inside another's row
  // callback. This costs one more query for each conversation listed.
  for (auto& s : out) s.member_ids = member_ids(s.conversation.id);
  return out;
}

// No reader is involved here, so the mute flag, read time and unread counts keep whatever defaults
// ConversationSummary gives them.
std::vector<ConversationSummary> ConversationStore::list_public(const std::string& workspace_id) {
  std::vector<ConversationSummary> out;
  db_.query(std::string("SELECT ") + kConversationColumns +
                " FROM conversations c WHERE c.workspace_id = ? AND c.kind = 'channel' AND c.private = 0"
                " ORDER BY c.position, c.id",
            {workspace_id}, [&](const Row& r) {
              ConversationSummary s;
              s.conversation = read_conversation(r);
              out.push_back(std::move(s));
            });
  for (auto& s : out) s.member_ids = member_ids(s.conversation.id);
  return out;
}

// Moves the read position to the last number given out, so thread replies and deleted messages are
// passed as well. With next_seq 9 the position becomes 8, and the next message, number 9, is
// unread again. The returned time is the one written to last_read_at.
std::int64_t ConversationStore::mark_read(const std::string& conversation_id, const std::string& member_id) {
  auto now = now_ms();
  db_.exec(
      "UPDATE conversation_members SET last_read_at = ?, "
      "last_read_seq = (SELECT next_seq - 1 FROM conversations WHERE id = ?) "
      "WHERE conversation_id = ? AND member_id = ?",
      {now, conversation_id, conversation_id, member_id});
  return now;
}

// Sending can be repeated: with a client_message_id, a retry by the same member in the same
// conversation gets the stored message back, nothing is written, and *created becomes false.
// Without that id each call adds a message. created may be null when the caller does not need to
// know.
Message ConversationStore::append_message(const NewMessage& in, bool* created) {
  auto tx = db_.transaction();
  if (in.client_message_id) {
    auto existing = db_.one<Message>(
        std::string("SELECT ") + kMessageColumns +
            " FROM messages WHERE conversation_id = ? AND member_id = ? AND client_message_id = ?",
        {in.conversation_id, in.member_id, *in.client_message_id}, read_message);
    if (existing) {
      if (created) *created = false;
      return *existing;
    }
  }
  Message m;
  m.id = random_id("msg_");
  m.conversation_id = in.conversation_id;
  // The message takes the current next_seq, and the UPDATE below then advances it: with next_seq 8
  // the message gets 8 and the row holds 9. Reading, advancing and inserting belong in the one
  // transaction, or two senders could be given the same number.
  m.seq = db_.count("SELECT next_seq FROM conversations WHERE id = ?", {in.conversation_id});
  m.member_id = in.member_id;
  m.parent_id = in.parent_id;
  m.body_md = in.body_md;
  m.attachments_json = in.attachments_json;
  // Stored as the text of a JSON array, the form in which list_for_member searches for the
  // reader's id.
  m.mentions_json = nlohmann::json(in.mentions).dump();
  m.ts = now_ms();
  // Thread replies pass through here too, so they use up numbers from the same sequence and also
  // refresh last_message_at.
  db_.exec("UPDATE conversations SET next_seq = next_seq + 1, last_message_at = ? WHERE id = ?",
           {m.ts, in.conversation_id});
  db_.exec(
      "INSERT INTO messages (id, conversation_id, seq, member_id, parent_id, body_md, attachments_json, "
      "mentions_json, client_message_id, ts) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {m.id, m.conversation_id, m.seq, m.member_id, db_opt(m.parent_id), m.body_md, m.attachments_json,
       m.mentions_json, db_opt(in.client_message_id), m.ts});
  // The parent carries a stored reply counter, which spares counting replies when messages are
  // read. delete_message lowers it again, so the two places have to stay in step.
  if (m.parent_id) db_.exec("UPDATE messages SET reply_count = reply_count + 1 WHERE id = ?", {*m.parent_id});
  // The author has read their own conversation up to their message.
  db_.exec(
      "UPDATE conversation_members SET last_read_seq = ?, last_read_at = ? WHERE conversation_id = ? AND "
      "member_id = ?",
      {m.seq, m.ts, m.conversation_id, m.member_id});
  tx.commit();
  if (created) *created = true;
  return m;
}

// Finds deleted messages as well, since there is no filter on deleted_at; a caller who wants only
// live ones has to look at that field.
std::optional<Message> ConversationStore::find_message(const std::string& id) {
  return db_.one<Message>(std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id = ?", {id},
                          read_message);
}

// seq is left alone, so an edit does not make the message unread again for those who are past it.
// Mention counts use the stored list, so changed mentions do alter unread_mentions for readers who
// have not reached it yet.
void ConversationStore::edit_message(const std::string& id, const std::string& body_md,
                                     const std::string& mentions_json, std::int64_t at) {
  db_.exec("UPDATE messages SET body_md = ?, mentions_json = ?, edited_at = ? WHERE id = ?",
           {body_md, mentions_json, at, id});
}

// Marks the message as deleted and drops its pin. The condition deleted_at IS NULL lets only the
// first deletion change a row, and the parent's counter is lowered only in that case: deleting the
// same reply twice takes one off reply_count, not two.
void ConversationStore::delete_message(const Message& m, std::int64_t at) {
  auto tx = db_.transaction();
  if (db_.exec("UPDATE messages SET deleted_at = ?, pinned_at = NULL, pinned_by = NULL "
               "WHERE id = ? AND deleted_at IS NULL",
               {at, m.id}) > 0 &&
      m.parent_id)
    db_.exec("UPDATE messages SET reply_count = reply_count - 1 WHERE id = ? AND reply_count > 0",
             {*m.parent_id});
  tx.commit();
}

// Adds the member's reaction if it is absent and removes it if present. The entry is identified by
// member and emoji together, so one member can hold several different emojis on a message. The
// result carries whether it was added, the list as JSON text, and a flag that is set when a limit
// refused it.
ReactionChange ConversationStore::toggle_reaction(const std::string& message_id, const std::string& member_id,
                                                  const std::string& emoji) {
  // Read and write inside one write transaction: concurrent toggles are serialised, none is lost.
  auto tx = db_.transaction();
  auto current = db_.one<std::string>("SELECT reactions_json FROM messages WHERE id = ?", {message_id},
                                      [](const Row& r) { return r.text(0); });
  // Parsing with exceptions turned off yields a value that is not an array when the text is
  // malformed, and the next line then starts from an empty list instead of failing.
  auto list = nlohmann::json::parse(current.value_or("[]"), nullptr, false);
  if (!list.is_array()) list = nlohmann::json::array();
  nlohmann::json kept = nlohmann::json::array();
  bool had = false;
  for (const auto& e : list) {
    if (e.is_object() && e.value("memberId", "") == member_id && e.value("emoji", "") == emoji) {
      had = true;
      continue;
    }
    kept.push_back(e);
  }
  // Limits are checked only when adding, so a reaction can still be taken back from a message that
  // is already full.
  if (!had) {
    // Every reader of the message's page carries its reactions: their number is bounded.
    std::set<std::string> kinds;
    std::size_t mine = 0;
    for (const auto& e : kept) {
      if (!e.is_object()) continue;
      kinds.insert(e.value("emoji", ""));
      if (e.value("memberId", "") == member_id) ++mine;
    }
    // Two limits apply: how many reactions one member has here, and how many different emojis the
    // message shows. Joining an emoji that is already present adds no new kind, so it passes the
    // second limit even when that one is reached. A refusal returns the stored text before
    // anything is written.
    if (mine >= kMaxReactionsPerMember || (!kinds.contains(emoji) && kinds.size() >= kMaxReactionKinds))
      return ReactionChange{false, current.value_or("[]"), true};
    kept.push_back({{"emoji", emoji}, {"memberId", member_id}});
  }
  ReactionChange out{!had, kept.dump()};
  db_.exec("UPDATE messages SET reactions_json = ? WHERE id = ?", {out.reactions_json, message_id});
  tx.commit();
  return out;
}

// Returns the pin time when the message becomes pinned, and an empty optional when the pin was
// taken off. pinned_at decides the state, and pinned_by is set and cleared together with it.
std::optional<std::int64_t> ConversationStore::toggle_pin(const std::string& message_id,
                                                          const std::string& member_id) {
  auto tx = db_.transaction();
  auto pinned =
      db_.count("SELECT COUNT(*) FROM messages WHERE id = ? AND pinned_at IS NOT NULL", {message_id});
  std::optional<std::int64_t> at;
  if (pinned > 0) {
    db_.exec("UPDATE messages SET pinned_at = NULL, pinned_by = NULL WHERE id = ?", {message_id});
  } else {
    at = now_ms();
    db_.exec("UPDATE messages SET pinned_at = ?, pinned_by = ? WHERE id = ?", {*at, member_id, message_id});
  }
  tx.commit();
  return at;
}

std::vector<Message> ConversationStore::pins(const std::string& conversation_id) {
  std::vector<Message> out;
  db_.query(std::string("SELECT ") + kMessageColumns +
                " FROM messages WHERE conversation_id = ? AND pinned_at IS NOT NULL AND deleted_at IS NULL"
                " ORDER BY pinned_at DESC, id",
            {conversation_id}, [&](const Row& r) { out.push_back(read_message(r)); });
  return out;
}

// Sets the reader's position to just before the message: for seq 5 it becomes 4, so the count "seq
// > 4" starts with this message again. last_read_at is put one millisecond before the message so
// that the time agrees with the number.
std::int64_t ConversationStore::mark_unread_from(const Message& m, const std::string& member_id) {
  // Everything before the message stays read; the message itself and what follows count again.
  auto at = m.ts - 1;
  db_.exec(
      "UPDATE conversation_members SET last_read_seq = ?, last_read_at = ? "
      "WHERE conversation_id = ? AND member_id = ?",
      {m.seq - 1, at, m.conversation_id, member_id});
  return at;
}

namespace {
// "IS NOT DISTINCT FROM ?" matches NULL to NULL, so one statement serves the top level and threads.
constexpr const char* kListFilter =
    " FROM messages WHERE conversation_id = ? AND parent_id IS NOT DISTINCT FROM ? AND deleted_at IS NULL";
}  // namespace

// Returns one page of the top level, or of a thread when thread_root is given, without deleted
// messages. Either cursor bound may be missing; INT64_MAX then stands in for it and excludes
// nothing in practice. If both are set, a message has to lie before both.
MessagePage ConversationStore::message_page(const std::string& conversation_id,
                                            const std::optional<std::string>& thread_root,
                                            const PageCursor& cursor, std::size_t limit) {
  MessagePage page;
  // Newest first with one extra row: it tells whether an older page exists without a second count.
  db_.query(std::string("SELECT ") + kMessageColumns + kListFilter +
                " AND seq < ? AND ts < ? ORDER BY seq DESC LIMIT ?",
            {conversation_id, db_opt(thread_root), cursor.before_seq.value_or(INT64_MAX),
             cursor.before_ms.value_or(INT64_MAX), static_cast<std::int64_t>(limit + 1)},
            [&](const Row& r) { page.messages.push_back(read_message(r)); });
  // With limit 2 and messages 9, 8 and 7 fetched, 7 is the extra row: it is dropped and has_more
  // is set.
  if (page.messages.size() > limit) {
    page.messages.resize(limit);
    page.has_more = true;
  }
  // The query runs newest first so that LIMIT keeps the latest messages; callers get them oldest
  // first, here 8 and then 9.
  std::reverse(page.messages.begin(), page.messages.end());
  return page;
}

// Builds a window in ascending seq: up to "before" earlier messages, the target, and up to "after"
// later ones. Neighbours come from the target's own level, so a reply is surrounded by replies of
// the same thread and a top-level message by top-level ones. The target is inserted as passed in
// and is not read again.
MessageWindow ConversationStore::messages_around(const Message& target, std::size_t before,
                                                 std::size_t after) {
  MessageWindow window;
  std::vector<Message> earlier;
  db_.query(
      std::string("SELECT ") + kMessageColumns + kListFilter + " AND seq < ? ORDER BY seq DESC LIMIT ?",
      {target.conversation_id, db_opt(target.parent_id), target.seq, static_cast<std::int64_t>(before + 1)},
      [&](const Row& r) { earlier.push_back(read_message(r)); });
  // earlier is sorted newest first, so resize cuts off the oldest row, which was fetched only to
  // see whether more exist. The reversed copy below restores reading order.
  if (earlier.size() > before) {
    earlier.resize(before);
    window.has_earlier = true;
  }
  window.messages.assign(earlier.rbegin(), earlier.rend());
  window.messages.push_back(target);
  db_.query(
      std::string("SELECT ") + kMessageColumns + kListFilter + " AND seq > ? ORDER BY seq ASC LIMIT ?",
      {target.conversation_id, db_opt(target.parent_id), target.seq, static_cast<std::int64_t>(after + 1)},
      [&](const Row& r) { window.messages.push_back(read_message(r)); });
  // The later rows were appended straight to the window, so the limit includes what was there
  // before. With 2 earlier messages and after = 2, the full window is 2 + 1 + 2 = 5; a sixth entry
  // is the extra row and is removed.
  if (window.messages.size() > earlier.size() + 1 + after) {
    window.messages.pop_back();
    window.has_later = true;
  }
  return window;
}

}  // namespace brindlow::server
