#pragma once
// Rights on conversations, shared by the conversation, channel, message, search and file handlers.
#include "server/app/services.hpp"

namespace brindlow::server {

// Another team's conversations do not exist for the caller (404). Inside the caller's own team a private
// channel or direct message they are not in answers 403, so the client can tell "gone" from "not yours".
Conversation visible_conversation(Services& s, const Identity& id, const std::string& conversation_id);
// The caller takes part in the conversation ("not_a_member" otherwise).
void require_participant(Services& s, const Identity& id, const Conversation& conversation);
// Channel admins and workspace admins manage a channel (rename, archive, delete, remove members).
bool can_manage_channel(Services& s, const Identity& id, const Conversation& conversation);
// A message the caller may see, with its conversation; deleted messages are gone (404).
std::pair<Message, Conversation> visible_message(Services& s, const Identity& id,
                                                 const std::string& message_id);

}  // namespace brindlow::server
