// The bot engine against a real database (SQLite here, PostgreSQL under scripts/pg-private): which
// message wakes which agent, what a turn costs, and the limits that stop it.
#include "server/app/bot_engine.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <functional>
#include <future>

#include "server/app/bot_links.hpp"
#include "server/util/time.hpp"
#include "test_database.hpp"

using namespace brindlow::server;

namespace {

constexpr std::int64_t kFlowTurn = 2000;  // what one turn of a "flow" bot costs, in micro-dollars

// Gives each test its own database and Services, with Ada as owner of the bots and Ben as an
// ordinary teammate. A message sent with say() passes through the observer to wake_agents, and the
// ids of the runs it starts wait in pending_ until answer_all() works them off. Tests can
// therefore look at the state between waking and answering.
class BotEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = std::make_unique<test_support::TestDatabase>();
    Settings settings;
    settings.data_dir = data_->dir().string();
    settings.database = data_->location();
    settings.bot_start_ms = 0;
    // Nothing here runs ioc_, so work posted to its executor stays undone and the tests advance
    // only by their own calls.
    services_ = std::make_unique<Services>(settings, ioc_.get_executor());
    // As the server does, minus the timers: every message goes through the engine, and its runs are kept
    // here to be answered when the test says so.
    s().message_observers.push_back([this](const Message& m, const Conversation& c) {
      // With the engine off a message is still stored, but starts no run.
      if (!engine_on_) return;
      for (const auto& run : wake_agents(s(), m, c)) pending_.push_back(run.run_id);
    });

    auto ada_user = s().accounts.create_user("ada@example.com", "Ada", "ada", std::nullopt, true);
    auto ben_user = s().accounts.create_user("ben@example.com", "Ben", "ben", std::nullopt, true);
    ada_user_ = ada_user.id;
    team_ = s().workspaces.create("Team", "team", ada_user.id).id;
    ada_ = s().workspaces.add_user(team_, ada_user.id, "admin");
    ben_ = s().workspaces.add_user(team_, ben_user.id, "member");
    home_ = s().platform.create_workspace(ada_user.id, "Lab", WorkspaceSpec{1, 4096, 10, 10}, "eco");
    // The state is written straight to the table so that turns find a running workspace; the test
    // of workspace states overwrites it.
    s().db.exec("UPDATE platform_workspaces SET state = 'running' WHERE id = ?", {home_.id});
    // Only the two people are members at first; bot() adds each bot as it is made.
    general_ = s().conversations.create_channel(team_, "general", "", false, {ada_, ben_});
  }
  void TearDown() override {
    // Services was opened on the location and directory of data_, so it has to go first.
    services_.reset();
    data_.reset();
  }
  Services& s() { return *services_; }

  // A bot of Ada's linked into the team and sitting in #general.
  Agent bot(const std::string& name, const std::string& listen = "mention",
            std::optional<std::int64_t> budget = std::nullopt,
            const std::string& config = R"({"dmPolicy":"team"})") {
    // A bot takes three steps to be reachable: it is created in Ada's workspace, linked into the
    // team, which gives it a member id, and added to #general. Without the last step a message
    // there would not concern it. A missing budget means no cap, whereas 0 pauses the bot.
    auto b = s().platform.create_bot(home_, name, "flow");
    auto agent =
        s().workspaces.link_bot(team_, BotLink{b.id, ada_user_, name, listen, budget, config}, std::nullopt);
    s().conversations.add_member(general_.id, agent.member_id);
    // Read back from the store, so tests work with the saved agent; the link made above must exist
    // for this dereference.
    return *s().workspaces.agent(agent.id);
  }
  // The member may be a bot's member id, which is how tests make a bot speak without a run. A
  // parent id turns the message into a thread reply. With the engine on, pending_ may have grown
  // by the time this returns.
  Message say(const Conversation& c, const std::string& member, const std::string& text,
              std::optional<std::string> parent = std::nullopt) {
    NewMessage m;
    m.conversation_id = c.id;
    m.member_id = member;
    m.body_md = text;
    m.parent_id = std::move(parent);
    return post_message(s(), c, m);
  }
  // Answers every run started so far (a reply may start more: those are answered too).
  void answer_all() {
    while (!pending_.empty()) {
      // The id is copied and removed before answering, because a reply can push new runs onto
      // pending_ and invalidate references into it. The loop ends only when replies stop waking
      // bots, so tests with bots that mention each other rely on the chain limits to finish.
      auto run = pending_.front();
      pending_.erase(pending_.begin());
      answer_pending(s(), run, 60'000);
    }
  }
  // Counts runs in any state, failed and unanswered ones included.
  std::int64_t runs_of(const Agent& a) {
    return s().db.count("SELECT COUNT(*) FROM agent_runs WHERE agent_id = ?", {a.id});
  }
  // Counts pause notices as well as replies, since both are messages by the bot.
  std::int64_t said_by(const Agent& a, const Conversation& c) {
    return s().db.count("SELECT COUNT(*) FROM messages WHERE conversation_id = ? AND member_id = ?",
                        {c.id, a.member_id});
  }
  std::int64_t spent(const Agent& a) { return agent_spend_this_month(s(), a.id); }
  // Books spending without a run and leaves the wallet alone, so a test can bring a bot near its
  // cap, or date the spending into another month. The counter keeps the ids unique within a test.
  void book(const Agent& a, std::int64_t micros, std::int64_t at) {
    s().db.exec(
        "INSERT INTO agent_spend (id, workspace_id, agent_id, run_id, micros, at) VALUES (?, ?, ?, NULL, ?, "
        "?)",
        {"sp_" + std::to_string(++booked_), team_, a.id, micros, at});
  }

  // Declared before services_, which holds its executor, so it is destroyed after it.
  boost::asio::io_context ioc_;
  std::unique_ptr<test_support::TestDatabase> data_;
  std::unique_ptr<Services> services_;
  std::vector<std::string> pending_;
  std::string ada_user_, team_, ada_, ben_;
  BotWorkspace home_;
  Conversation general_;
  int booked_ = 0;
  bool engine_on_ = true;
};

}  // namespace

// Each case sets the scene for one message and says whether the bot runs, and if not which check stopped
// it; the decision is read from the engine's ordered checks on the real stored state.
TEST_F(BotEngineTest, TheOrderedChecksDecideEveryTurn) {
  struct Case {
    const char* name;
    std::function<TurnPlan()> scene;
    const char* outcome;
    const char* reason;
  };
  // Only the decision is under test here: messages set the scene without waking anyone.
  engine_on_ = false;
  // Mentions come from the stored message, as parsed when it was posted, and the conversation is
  // looked up again because it may be a DM. The streak is fixed at 0, which keeps the chain rules
  // out of these cases.
  auto plan_for = [&](const Agent& a, const Message& m) {
    auto mentioned = json::parse(m.mentions_json).get<std::vector<std::string>>();
    return plan_turn(s(), a, m, *s().conversations.find(m.conversation_id), mentioned, 0);
  };
  auto dm_with = [&](const Agent& a, const std::string& member) {
    return s().conversations.create_dm(team_, {member, a.member_id});
  };
  // The scenes share one database, and their bots pile up in #general. That does no harm, as each
  // scene plans only for its own bot, but a scene that changes the team cap or the wallet must put
  // it back before the next one.
  const Case cases[] = {
      {"a mention wakes it",
       [&] {
         auto a = bot("Mina");
         return plan_for(a, say(general_, ben_, "@mina hi"));
       },
       "run", ""},
      {"an unmentioned message does not",
       [&] {
         auto a = bot("Nell");
         return plan_for(a, say(general_, ben_, "hello all"));
       },
       "skip", "not_triggered"},
      {"a DM from a teammate when it takes them",
       [&] {
         auto a = bot("Dora");
         return plan_for(a, say(dm_with(a, ben_), ben_, "hi"));
       },
       "run", ""},
      {"a DM from a teammate to an owner-only bot gets the notice",
       [&] {
         // The bot has no budget problem and was addressed directly, so the DM policy alone turns
         // the run into a notice.
         auto a = bot("Olga", "mention", std::nullopt, R"({"dmPolicy":"owner"})");
         return plan_for(a, say(dm_with(a, ben_), ben_, "hi"));
       },
       "notice", "dm_owner_only"},
      {"its owner always reaches it directly",
       [&] {
         auto a = bot("Owen", "mention", std::nullopt, R"({"dmPolicy":"owner"})");
         return plan_for(a, say(dm_with(a, ada_), ada_, "hi"));
       },
       "run", ""},
      {"a thread reply wakes a thread follower that posted there",
       [&] {
         auto a = bot("Tess", "thread");
         auto top = say(general_, ben_, "plan?");
         // Posting under the top message as the bot is what makes it a participant; the next case
         // leaves this out and is skipped.
         say(general_, a.member_id, "here", top.id);
         return plan_for(a, say(general_, ben_, "and then?", top.id));
       },
       "run", ""},
      {"but not one that never posted in the thread",
       [&] {
         auto a = bot("Tim", "thread");
         auto top = say(general_, ben_, "plan?");
         return plan_for(a, say(general_, ben_, "and then?", top.id));
       },
       "skip", "not_triggered"},
      {"a mention-only bot ignores its threads",
       [&] {
         // Same scene as the thread follower that ran, with only the listen mode changed.
         auto a = bot("Mo");
         auto top = say(general_, ben_, "plan?");
         say(general_, a.member_id, "here", top.id);
         return plan_for(a, say(general_, ben_, "and then?", top.id));
       },
       "skip", "not_triggered"},
      {"a watcher takes every top-level human message",
       [&] {
         auto a = bot("Wendy", "all");
         return plan_for(a, say(general_, ben_, "lunch"));
       },
       "run", ""},
      {"another bot wakes it only by mention",
       [&] {
         // Listening to everything is not enough when the author is a bot, and the reason names
         // the author check, not a missing trigger.
         auto a = bot("Wes", "all");
         auto other = bot("Otto");
         return plan_for(a, say(general_, other.member_id, "status report"));
       },
       "skip", "bot_author"},
      {"another bot's mention passes the author check",
       [&] {
         auto a = bot("Abe");
         auto other = bot("Ola");
         return plan_for(a, say(general_, other.member_id, "@abe your turn"));
       },
       "run", ""},
      {"a team cap of 0 pauses every run",
       [&] {
         // 0.0 is a cap that allows nothing, while nullopt removes the cap. The plan is kept in a
         // variable so that the cap can be lifted before returning; otherwise it would pause the
         // bots of the later cases too.
         s().workspaces.set_settings(team_, std::nullopt, 0.0);
         auto a = bot("Zed");
         auto plan = plan_for(a, say(general_, ben_, "@zed hi"));
         s().workspaces.set_settings(team_, std::nullopt, std::nullopt);
         return plan;
       },
       "notice", "budget_team"},
      {"a link cap already reached",
       [&] {
         auto a = bot("Cap", "mention", 10'000);
         book(a, 10'000, now_ms());
         return plan_for(a, say(general_, ben_, "@cap hi"));
       },
       "notice", "budget_agent"},
      {"a link cap a turn would pass",
       [&] {
         auto a = bot("Edge", "mention", 10'000);
         // 8'001 is booked, and a turn of 2'000 would bring it to 10'001, one over the cap.
         book(a, 10'000 - kFlowTurn + 1, now_ms());
         return plan_for(a, say(general_, ben_, "@edge hi"));
       },
       "notice", "budget_agent"},
      {"a link cap a turn reaches exactly",
       [&] {
         auto a = bot("Even", "mention", 10'000);
         // 8'000 plus 2'000 is exactly 10'000: a turn may reach the cap but not pass it.
         book(a, 10'000 - kFlowTurn, now_ms());
         return plan_for(a, say(general_, ben_, "@even hi"));
       },
       "run", ""},
      {"last month's spend does not count",
       [&] {
         auto a = bot("Mona", "mention", 10'000);
         // One millisecond before the month begins, in UTC, is the latest time that must not
         // count.
         book(a, 10'000, start_of_utc_month(now_ms()) - 1);
         return plan_for(a, say(general_, ben_, "@mona hi"));
       },
       "run", ""},
      {"an empty wallet",
       [&] {
         auto a = bot("Wal");
         // An UPDATE matches nothing if the owner has no wallets row yet, hence the balance read
         // ahead of it.
         s().platform.balance(ada_user_);
         // 1'999 is one micro-dollar short of a turn. The bot has no cap of its own, so only the
         // wallet can stop it, and the balance is refilled afterwards for the sake of any later
         // case.
         s().db.exec("UPDATE wallets SET balance_micros = ? WHERE user_id = ?", {kFlowTurn - 1, ada_user_});
         auto plan = plan_for(a, say(general_, ben_, "@wal hi"));
         s().db.exec("UPDATE wallets SET balance_micros = 25000000 WHERE user_id = ?", {ada_user_});
         return plan;
       },
       "notice", "budget_wallet"},
  };
  for (const auto& c : cases) {
    // The scene runs here, not when the table is built, so the cases take effect one after another
    // in table order.
    auto plan = c.scene();
    EXPECT_EQ(plan.outcome, c.outcome) << c.name;
    EXPECT_EQ(plan.reason, c.reason) << c.name;
  }
}

// The streak is handed to plan_turn directly, so no long chain has to be posted. A limit of 3 lets
// a streak of 2 run and pauses at 3 with a notice. A limit of 0 switches the owner's pause off,
// but the fuse still applies and skips without a notice.
TEST_F(BotEngineTest, ChainRulePausesAtTheOwnersLimitAndAlwaysAtTheFuse) {
  auto a = bot("Ann", "mention", std::nullopt, R"({"chainPauseAt":3})");
  auto unlimited = bot("Una", "mention", std::nullopt, R"({"chainPauseAt":0})");
  struct Case {
    const Agent* agent;
    std::int64_t streak;
    const char* outcome;
    const char* reason;
  };
  const Case cases[] = {
      {&a, 2, "run", ""},
      {&a, 3, "notice", "chain_paused"},
      {&unlimited, 499, "run", ""},
      {&unlimited, kChainFuse, "skip", "chain_fuse"},
  };
  auto other = bot("Otis");
  engine_on_ = false;
  for (const auto& c : cases) {
    // The author is a bot and the mention satisfies the author and trigger checks, which leaves
    // the streak to decide.
    auto m = say(general_, other.member_id, "@" + c.agent->handle + " go");
    auto mentioned = json::parse(m.mentions_json).get<std::vector<std::string>>();
    auto plan = plan_turn(s(), *c.agent, m, general_, mentioned, c.streak);
    EXPECT_EQ(plan.outcome, c.outcome) << c.agent->handle << " at " << c.streak;
    EXPECT_EQ(plan.reason, c.reason) << c.agent->handle << " at " << c.streak;
  }
  // Invalid stored limits read as the default.
  for (const char* config : {R"({})", R"({"chainPauseAt":-1})", R"({"chainPauseAt":10001})",
                             R"({"chainPauseAt":"5"})", R"({"chainPauseAt":2.5})", "not json"}) {
    // Only this copy in memory changes, since chain_pause_at reads the config of the agent it is
    // given. The values cover a missing key, both sides of the allowed range, a string, a fraction
    // and text that is not JSON.
    Agent probe = a;
    probe.config_json = config;
    EXPECT_EQ(chain_pause_at(probe), kDefaultChainPauseAt) << config;
  }
}

TEST_F(BotEngineTest, TwoBotsMentioningEachOtherStopAtTheLimitAndTheOwnerHearsOnce) {
  auto ping = bot("Ping", "mention", std::nullopt, R"({"dmPolicy":"team","chainPauseAt":4})");
  auto pong = bot("Pong", "mention", std::nullopt, R"({"dmPolicy":"team","chainPauseAt":4})");
  // Each reply greets its author, so a bot's reply mentions the other bot: they would talk forever.
  say(general_, ben_, "@ping meet @pong");
  answer_all();
  // No run starts from the fourth bot message on; the one already running when it came still answers.
  auto streak = s().db.count("SELECT bot_streak FROM conversations WHERE id = ?", {general_.id});
  // The limit is 4, and the fifth message comes from the run already under way. The next check
  // finds the same 5 messages by the two bots, so the streak missed none of them.
  EXPECT_EQ(streak, 5);
  EXPECT_EQ(said_by(ping, general_) + said_by(pong, general_), 5);
  EXPECT_EQ(
      s().db.count("SELECT COUNT(*) FROM notifications WHERE member_id = ? AND kind = 'bot_paused'", {ada_}),
      1);

  // A person's message resumes the conversation, and the next pause is news again.
  say(general_, ben_, "@ping meet @pong again");
  // Checked before answering, because the bots' replies would raise the streak again.
  EXPECT_EQ(s().db.count("SELECT bot_streak FROM conversations WHERE id = ?", {general_.id}), 0);
  answer_all();
  // The count covers the whole test: one notification from the first pause and one from the
  // second.
  EXPECT_EQ(
      s().db.count("SELECT COUNT(*) FROM notifications WHERE member_id = ? AND kind = 'bot_paused'", {ada_}),
      2);
}

// With the owner's limit off for both bots, only the fuse can end this exchange; without it
// answer_all() would go on until the money ran out.
TEST_F(BotEngineTest, TheFuseStopsTwoBotsWithNoLimitLongBeforeTheWalletIsEmpty) {
  auto tick = bot("Tick", "mention", std::nullopt, R"({"dmPolicy":"team","chainPauseAt":0})");
  auto tock = bot("Tock", "mention", std::nullopt, R"({"dmPolicy":"team","chainPauseAt":0})");
  say(general_, ben_, "@tick meet @tock");
  answer_all();
  auto streak = s().db.count("SELECT bot_streak FROM conversations WHERE id = ?", {general_.id});
  EXPECT_GE(streak, kChainFuse);
  EXPECT_LE(streak, kChainFuse + 2);  // runs begun before the fuse still finish
  EXPECT_GT(s().platform.balance(ada_user_), 0);
  // Each bot message in the streak is one paid turn, so the spending of both bots must equal the
  // streak times 2'000, with no turn charged twice or left unpaid.
  EXPECT_EQ(spent(tick) + spent(tock), streak * kFlowTurn);
}

TEST_F(BotEngineTest, ARunIsChargedWithItsReplyAndRecordsItsSteps) {
  auto a = bot("Pay", "all");
  // Read before the first run, so that the difference at the end is exactly what the two turns
  // cost.
  auto before = s().platform.balance(ada_user_);
  say(general_, ben_, "lunch plans");  // watched, nothing asked: paid, silent
  answer_all();
  say(general_, ben_, "@pay ready?");  // a mention: paid, answered
  answer_all();
  // Two turns cost 4'000, and the wallet and the bot's own spending must agree on it, although
  // only one of them produced a message.
  EXPECT_EQ(s().platform.balance(ada_user_), before - 2 * kFlowTurn);
  EXPECT_EQ(spent(a), 2 * kFlowTurn);
  EXPECT_EQ(said_by(a, general_), 1);
  std::vector<std::string> traces;
  // COALESCE matters because joining text with NULL gives NULL in SQL: a run without a charge
  // shows up as -1 instead of losing its trace.
  s().db.query(
      "SELECT trace_json || '|' || COALESCE(cost_micros, -1) FROM agent_runs WHERE agent_id = ? "
      "ORDER BY started_at, id",
      {a.id}, [&](const Row& r) { traces.push_back(r.text(0)); });
  EXPECT_EQ(traces, (std::vector<std::string>{R"(["read message","nothing asked: stayed quiet"]|2000)",
                                              R"(["read message","drafted reply","posted"]|2000)"}));
}

// A cap of 0 means no turn is ever affordable. Three mentions in the channel and two direct
// messages must give one notice in each conversation, with no run started and nothing spent.
TEST_F(BotEngineTest, APausedBotSaysWhyOncePerConversationAndDay) {
  auto a = bot("Quiet", "mention", 0);
  for (int i = 0; i < 3; ++i) say(general_, ben_, "@quiet hello?");
  auto dm = s().conversations.create_dm(team_, {ben_, a.member_id});
  say(dm, ben_, "hello?");
  say(dm, ben_, "anyone?");
  // Should find nothing to do; a run started by mistake would be answered here and show in the
  // counts below.
  answer_all();
  EXPECT_EQ(runs_of(a), 0);
  EXPECT_EQ(spent(a), 0);
  EXPECT_EQ(said_by(a, general_), 1);
  EXPECT_EQ(said_by(a, dm), 1);
  EXPECT_EQ(agent_status(s(), a), "paused");

  // The same once-only rule for a different reason: this bot has no cap, but Ben is not its owner.
  auto owner_only = bot("Private", "mention", std::nullopt, R"({"dmPolicy":"owner"})");
  auto ben_dm = s().conversations.create_dm(team_, {ben_, owner_only.member_id});
  say(ben_dm, ben_, "hi");
  say(ben_dm, ben_, "hi again");
  answer_all();
  EXPECT_EQ(runs_of(owner_only), 0);
  std::vector<std::string> said;
  s().db.query("SELECT body_md FROM messages WHERE conversation_id = ? AND member_id = ?",
               {ben_dm.id, owner_only.member_id}, [&](const Row& r) { said.push_back(r.text(0)); });
  // Comparing the whole list checks the wording, the handle in it and that the second message
  // brought no second notice.
  EXPECT_EQ(said, std::vector<std::string>{
                      "Only my owner can message me directly — mention @private in a channel instead."});
}

TEST_F(BotEngineTest, ConcurrentChargesNeverPassTheCap) {
  // Room for one turn: both runs start, only one may be paid, and only the paid one answers.
  auto a = bot("Race", "mention", kFlowTurn);
  say(general_, ben_, "@race one");
  say(general_, ben_, "@race two");
  // Both runs were planned while nothing had been spent, so the check at planning let both through
  // and the cap has to hold again when they are charged. This is an ASSERT because the next line
  // indexes both entries.
  ASSERT_EQ(pending_.size(), 2u);
  auto first = pending_[0], second = pending_[1];
  pending_.clear();
  // The async policy forces a separate thread for each run; a deferred call would wait for get()
  // and the two would never compete.
  auto x = std::async(std::launch::async, [&] { answer_pending(s(), first, 60'000); });
  auto y = std::async(std::launch::async, [&] { answer_pending(s(), second, 60'000); });
  // get() waits for the thread and passes on any exception it threw, so both runs are finished
  // before the counts are read.
  x.get();
  y.get();
  EXPECT_EQ(spent(a), kFlowTurn);
  // The run that lost leaves no message, not even a notice; it appears only as a failed run.
  EXPECT_EQ(said_by(a, general_), 1);
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM agent_runs WHERE agent_id = ? AND status = 'failed' AND "
                         "errors_json LIKE '%budget_exhausted%'",
                         {a.id}),
            1);
  // Reaching the cap told the owner at 80 % and at 100 %, once each.
  EXPECT_EQ(
      s().db.count("SELECT COUNT(*) FROM notifications WHERE member_id = ? AND kind = 'budget'", {ada_}), 2);
}

TEST_F(BotEngineTest, WorkspaceStateAndBursts) {
  auto a = bot("Sleepy", "all");
  // A suspended plan fails the run at once, unpaid.
  s().db.exec("UPDATE platform_workspaces SET plan = 'suspended' WHERE id = ?", {home_.id});
  // The message does start a run; the suspension is met when the run is answered, and recorded as
  // its error.
  say(general_, ben_, "@sleepy wake up");
  answer_all();
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM agent_runs WHERE agent_id = ? AND errors_json = ?",
                         {a.id, R"(["platform rejected: workspace_inactive"])"}),
            1);
  EXPECT_EQ(spent(a), 0);
  // The plan is made active again so that only the stopped state is left to deal with.
  s().db.exec("UPDATE platform_workspaces SET plan = 'active', state = 'stopped' WHERE id = ?", {home_.id});
  // A stopped workspace starts for the turn; a burst of watched messages queues one run, not many.
  for (int i = 0; i < 30; ++i) say(general_, ben_, "message " + std::to_string(i));
  EXPECT_EQ(pending_.size(), 1u);
  // Waking alone has moved the workspace from stopped to starting, so this is checked before the
  // run is answered.
  EXPECT_EQ(s().platform.workspace(home_.id)->state, "starting");
  answer_all();
}
