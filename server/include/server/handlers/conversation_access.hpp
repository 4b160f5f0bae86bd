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
// Who may fetch an upload: whoever uploaded it, or someone who may read a conversation with a message
// that carries it. Being in the same workspace is not enough: a file posted in a direct message or a
// private channel is as private as the messages there. The same rule decides who may attach it again.
bool may_read_upload(Services& s, const Upload& up, const std::string& user_id, bool spectator,
                     const std::string& workspace_id);

}  // namespace brindlow::server
