#pragma once
// The bot engine: which agents a new message wakes, and what each of them may spend. For every agent a
// message concerns, one ordered list of checks decides (see `plan_turn`); a turn that passes all of them
// becomes a run whose reply is stored with it, and the reply, the charge and the run's finish are one
// transaction. Money is integer micro-dollars.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/app/services.hpp"

namespace brindlow::server {

// The pause threshold when the owner set none; the largest one an owner may set.
inline constexpr std::int64_t kDefaultChainPauseAt = 100;
inline constexpr std::int64_t kMaxChainPauseAt = 10000;
// Bot messages in a row after which no bot starts a run, whatever the owners set: two bots with no limit
// and no budget mentioning each other would otherwise talk until the wallet is empty.
inline constexpr std::int64_t kChainFuse = 500;

// A turn an agent takes on a message: why, who pays and how long its workspace needs to wake.
struct Turn {
  std::string trigger;  // "dm", "mention", "thread" or "channel"
  std::int64_t price_micros = 0;
  std::optional<std::string> payer;  // the bot's owner; none for a built-in bot nobody owns, which is free
  std::int64_t wake_ms = 0;
  bool answers = true;                 // a watched message that asks nothing is read (and paid) silently
  std::optional<std::string> failure;  // the platform refused the run before it began
};

// What the checks decided for one agent: "run", "notice" (no run; the bot says why, at most once a day
// per conversation) or "skip" (nothing at all), with the check that stopped it.
struct TurnPlan {
  std::string outcome;
  std::string reason;  // empty for a run
  Turn turn;
};

// A reply this late (every node was down) would answer work that has moved on: the run fails instead.
inline constexpr std::int64_t kReplyGiveUpAfterMs = 2 * 60 * 1000;

// Start of the UTC calendar month holding `now_ms`.
std::int64_t start_of_utc_month(std::int64_t now_ms);
// The agent's "pause after N bot messages": 0 is no limit; absent or invalid reads as the default.
std::int64_t chain_pause_at(const Agent& agent);
// Which limit stops a turn of this price now: "team" (the team's monthly cap), "agent" (the link's
// monthly cap), "wallet" (the owner's balance); none when the turn may run.
std::optional<std::string> budget_stop(Services& s, const Agent& agent, std::int64_t price_micros);
// The price of one turn of the agent (nothing for a built-in bot nobody owns).
std::int64_t agent_turn_micros(Services& s, const Agent& agent);
// The status lists show: "paused" while a limit stops the agent's next turn, else the stored status.
std::string agent_status(Services& s, const Agent& agent);
// An agent as the team's lists show it, with the status above.
json agent_listing_json(Services& s, const Agent& agent);
// Whether `user_id` may talk to the agent directly (its owner always; others when it says "team").
bool may_message_directly(const Agent& agent, const std::string& user_id);

// Counts a new message into the conversation's bot streak (+1 for an agent's, back to 0 for a person's)
// and returns the streak after it.
std::int64_t count_bot_streak(Services& s, const Conversation& c, bool by_agent);
// The ordered checks for one agent and one message.
TurnPlan plan_turn(Services& s, const Agent& agent, const Message& m, const Conversation& c,
                   const std::vector<std::string>& mentioned, std::int64_t streak);
// Plans the turn of every agent the message concerns, posts the notices owed and starts the runs;
// returns the started runs with the delay after which their replies are due.
struct StartedRun {
  std::string run_id;
  std::int64_t delay_ms = 0;
};
std::vector<StartedRun> wake_agents(Services& s, const Message& m, const Conversation& c);
// Posts the reply a run owes and charges the turn (or fails the run), once across all nodes.
void answer_pending(Services& s, const std::string& run_id, std::int64_t give_up_after_ms);

}  // namespace brindlow::server
