#pragma once
// Taking a message down, the one path for its author, a moderated team's admins and the report queue.
#include <string>

#include "server/app/services.hpp"

namespace brindlow::server {

// Marks the message deleted (dropping its pin and its place in a thread's reply count), takes it out of
// search, announces "message.deleted" to the conversation and closes every open report on it, all in one
// transaction. `by_member_id` is who took it down.
void remove_message(Services& s, const Message& m, const Conversation& conversation,
                    const std::string& by_member_id);

}  // namespace brindlow::server
