#pragma once
#include <ostream>

#include "server/app/services.hpp"

namespace brindlow::server {

// Seeds the demo workspace once per data directory (people, channels, direct messages with history,
// tasks and the built-in bot) and prints the generated passwords that one time.
void seed_demo(Services& s, std::ostream& out);
// Makes the workspace named by --public-workspace watchable by spectators (and only that one).
void apply_public_workspace(Services& s);
// The built-in bot answers in conversations it belongs to when mentioned or written to directly.
void install_demo_bot(Services& s);

}  // namespace brindlow::server
