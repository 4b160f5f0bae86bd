#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct Conversation {
  std::string id;
  std::string workspace_id;
  std::string kind;  // "channel" or "dm"
  std::optional<std::string> name;
  std::optional<std::string> topic;
  bool is_private = false;
  bool archived = false;
  std::optional<std::int64_t> last_message_at;
};

// One row of a member's conversation list, with that member's read state.
struct ConversationSummary {
  Conversation conversation;
  std::vector<std::string> member_ids;
  bool muted = false;
  std::int64_t unread_count = 0;
  std::int64_t unread_mentions = 0;
  std::optional<std::int64_t> last_read_at;
};

struct Message {
  std::string id;
  std::string conversation_id;
  std::int64_t seq = 0;
  std::string member_id;
  std::optional<std::string> parent_id;
  std::string body_md;
  std::string attachments_json = "[]";
  std::string mentions_json = "[]";
  std::string reactions_json = "[]";
  std::int64_t reply_count = 0;
  std::int64_t ts = 0;
  std::optional<std::int64_t> edited_at;
  std::optional<std::int64_t> deleted_at;
  std::optional<std::int64_t> pinned_at;
  std::optional<std::string> pinned_by;
};

// A participant of a conversation and their role there ("admin" marks a channel admin).
struct Participant {
  std::string member_id;
  std::string role;
};

// What one member sees of a conversation: its record plus their own mute flag and read position.
struct ConversationDetail {
  Conversation conversation;
  std::vector<Participant> members;
  bool muted = false;
  std::optional<std::int64_t> last_read_at;
};

struct ReactionChange {
  bool added = false;
  std::string reactions_json;
  bool over_limit = false;  // nothing changed: adding would pass a cap of ConversationStore
};

// One page of a message list: at most `limit` messages, oldest first.
struct MessagePage {
  std::vector<Message> messages;
  bool has_more = false;  // older messages exist before the first one
};

// Where an older page ends: below a sequence number, or before a time when the caller has no number.
struct PageCursor {
  std::optional<std::int64_t> before_seq;
  std::optional<std::int64_t> before_ms;
};

// The messages of one list around a target, oldest first, target included.
struct MessageWindow {
  std::vector<Message> messages;
  bool has_earlier = false;
  bool has_later = false;
};

struct NewMessage {
  std::string conversation_id;
  std::string member_id;
  std::optional<std::string> parent_id;
  std::string body_md;
  std::string attachments_json = "[]";
  std::vector<std::string> mentions;
  std::optional<std::string> client_message_id;
};

class ConversationStore {
 public:
  explicit ConversationStore(Database& db) : db_(db) {}

  Conversation create_channel(const std::string& workspace_id, const std::string& name,
                              const std::string& topic, bool is_private,
                              const std::vector<std::string>& member_ids);
  Conversation create_dm(const std::string& workspace_id, const std::vector<std::string>& member_ids);
  // The direct conversation whose participants are exactly `member_ids` (one id: the note to self).
  std::optional<Conversation> find_dm(const std::string& workspace_id, std::vector<std::string> member_ids);
  void add_member(const std::string& conversation_id, const std::string& member_id,
                  const std::string& role = "member");
  // Returns false when the member was not in the conversation.
  bool remove_member(const std::string& conversation_id, const std::string& member_id);
  std::optional<std::string> member_role(const std::string& conversation_id, const std::string& member_id);
  std::vector<Participant> participants(const std::string& conversation_id);
  std::optional<ConversationDetail> detail(const std::string& conversation_id, const std::string& member_id);

  void update_channel(const std::string& conversation_id, const std::string& name,
                      const std::optional<std::string>& topic);
  void set_archived(const std::string& conversation_id, bool archived);
  // Returns false when the member is not a participant.
  bool set_muted(const std::string& conversation_id, const std::string& member_id, bool muted);
  bool is_muted(const std::string& conversation_id, const std::string& member_id);
  // Removes the conversation with its messages, memberships and inbox entries.
  void remove(const std::string& conversation_id);
  // Adds the member to every public channel of the workspace (new members join the open rooms).
  void join_public_channels(const std::string& workspace_id, const std::string& member_id);

  std::optional<Conversation> find(const std::string& id);
  std::vector<std::string> member_ids(const std::string& conversation_id);
  bool is_member(const std::string& conversation_id, const std::string& member_id);
  // A member may see a conversation they belong to and any public channel of their workspace.
  bool can_view(const std::string& conversation_id, const std::string& workspace_id,
                const std::string& member_id);
  std::vector<std::string> public_channel_ids(const std::string& workspace_id);

  // Channels first in their set order, then direct messages by latest activity.
  std::vector<ConversationSummary> list_for_member(const std::string& workspace_id,
                                                   const std::string& member_id);
  // What a spectator sees: the public channels, without read state.
  std::vector<ConversationSummary> list_public(const std::string& workspace_id);

  // Moves the member's read position to the newest message; returns the new read time.
  std::int64_t mark_read(const std::string& conversation_id, const std::string& member_id);

  // Appends with the next sequence number; a repeated client message id returns the stored message.
  Message append_message(const NewMessage& m, bool* created = nullptr);
  std::optional<Message> find_message(const std::string& id);
  void edit_message(const std::string& id, const std::string& body_md, const std::string& mentions_json,
                    std::int64_t at);
  // Soft delete; a thread reply also lowers its root's reply count.
  void delete_message(const Message& m, std::int64_t at);
  // Adds the member's reaction with that emoji, or removes it when present. Adding is refused (over_limit)
  // past kMaxReactionsPerMember of the member's own on the message, or for a new emoji past
  // kMaxReactionKinds different ones.
  static constexpr std::size_t kMaxReactionKinds = 50;
  static constexpr std::size_t kMaxReactionsPerMember = 20;
  ReactionChange toggle_reaction(const std::string& message_id, const std::string& member_id,
                                 const std::string& emoji);
  // Pins an unpinned message, unpins a pinned one; returns the new pin time (nullopt when unpinned).
  std::optional<std::int64_t> toggle_pin(const std::string& message_id, const std::string& member_id);
  std::vector<Message> pins(const std::string& conversation_id);
  // Moves the member's read position to just before the message; returns the new read time.
  std::int64_t mark_unread_from(const Message& m, const std::string& member_id);

  // A list is the conversation's top-level messages (`thread_root` empty) or the replies to one root.
  // Deleted messages are left out, as the client drops them from its lists too.
  MessagePage message_page(const std::string& conversation_id, const std::optional<std::string>& thread_root,
                           const PageCursor& cursor, std::size_t limit);
  // The target's own list (its thread, or the top level) with up to `before` older and `after` newer
  // messages.
  MessageWindow messages_around(const Message& target, std::size_t before, std::size_t after);

 private:
  Database& db_;
};

}  // namespace brindlow::server
