#pragma once
// Bots at work on the board: a card comment that mentions a bot starts a run that answers with a comment
// ("start" takes the card, "done" files its deliverable and hands it to review); in chat, "task: <title>"
// files a card for the bot and a goal's plan request gets a three-card plan.
#include <optional>
#include <string>
#include <vector>

#include "server/app/services.hpp"

namespace brindlow::server {

// Listens to card comments. Installed with the demo bot.
void install_task_bot(Services& s);
// The work of a card turn whose reply is due (`reply` as the run stored it): the card's comment, its
// move and deliverable; returns the run's errors (none: it succeeded).
std::vector<std::string> work_on_card_turn(Services& s, const Agent& agent, const json& reply);
// The chat reply a work request gets instead of the plain answer, creating the card it names; nothing
// when the message asks for no work.
std::optional<std::string> work_reply(Services& s, const Agent& agent, const Message& m);
// The demo team's project, goals and cards, once per data directory.
void seed_demo_work(Services& s, std::ostream& out);

}  // namespace brindlow::server
