#include "server/app/message_removal.hpp"

#include "server/stores/moderation.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

void remove_message(Services& s, const Message& m, const Conversation& conversation,
                    const std::string& by_member_id) {
  auto at = now_ms();
  auto tx = s.db.transaction();
  s.conversations.delete_message(m, at);
  s.search.remove(m.id);
  json event = {{"type", "message.deleted"}, {"conversationId", conversation.id}, {"messageId", m.id}};
  if (m.parent_id) event["parentId"] = *m.parent_id;
  s.hub.publish(conversation_scope(s, conversation), event);
  // Reports on a message that is gone have nothing left to act on.
  ReportStore(s.db).resolve_for_message(m.id, by_member_id, at);
  tx.commit();
}

}  // namespace brindlow::server
