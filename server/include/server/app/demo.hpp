#pragma once
#include <ostream>
#include <string>

#include "server/app/services.hpp"

namespace brindlow::server {

// Seeds the demo workspace once per data directory (people, channels, direct messages with history,
// tasks and the built-in bot) and prints the generated passwords that one time.
void seed_demo(Services& s, std::ostream& out);
// Makes the workspace named by --public-workspace watchable by spectators (and only that one).
void apply_public_workspace(Services& s);
// The built-in bot answers in conversations it belongs to when mentioned or written to directly. Its reply
// is kept with the run until posted: the node that took the message posts it when due, any node posts
// it a few seconds later if that node is gone. Also starts the periodic run snapshot.
void install_demo_bot(Services& s);
// Development switch: the bot's next run in the workspace fails with `error` instead of answering.
void fail_next_bot_run(Services& s, const std::string& workspace_id, const std::string& error);

}  // namespace brindlow::server
