// The database layer on the engine the run selects (SQLite, or PostgreSQL under scripts/pg-private):
// placeholders, transactions and their after-commit actions, events written with the change they
// announce, and the copy of a SQLite database into PostgreSQL.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <thread>

#include "server/app/services.hpp"
#include "server/db/data_copy.hpp"
#include "test_database.hpp"

using namespace brindlow::server;
using brindlow::server::test_support::TestDatabase;

namespace {

// Keeps delivered events in the order they arrive, so tests can check both what was sent and when.
// It has no lock, so events should be delivered and read on one thread.
class RecordingSink : public RealtimeSink {
 public:
  void deliver(std::shared_ptr<const OutboundEvent> event) override { events.push_back(std::move(event)); }
  void revoke() override {}
  void shutdown() override {}
  const std::string& session_id() const override { return id_; }
  const std::string& member_id() const override { return member_; }
  std::vector<std::shared_ptr<const OutboundEvent>> events;

 private:
  std::string id_ = "s1";
  std::string member_;
};

// Nothing runs the io_context by itself: a test has to poll it before events reach a sink. The
// services are declared last and so destroyed first, while the context and the database they use
// still exist.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings settings;
    settings.data_dir = data_.dir().string();
    settings.database = data_.location();
    services_ = std::make_unique<Services>(settings, ioc_.get_executor());
  }
  Services& s() { return *services_; }

  TestDatabase data_;
  boost::asio::io_context ioc_;
  std::unique_ptr<Services> services_;
};

}  // namespace

// Only replaced marks are counted, so a question mark in a literal does not use up a number: the
// real one after '?' is still $1. A doubled quote stays inside its literal, a line comment ends at
// the newline, and an unterminated literal runs to the end of the text.
TEST(Placeholders, BecomeNumberedOutsideLiteralsNamesAndComments) {
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT ? , ?", "SELECT $1 , $2"},
      {"WHERE a = '?' AND b = ?", "WHERE a = '?' AND b = $1"},
      {"WHERE a = 'it''s ?' AND b = ?", "WHERE a = 'it''s ?' AND b = $1"},
      {"SELECT \"odd?name\", ?", "SELECT \"odd?name\", $1"},
      {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2"},
      {"SELECT /* ? */ ?", "SELECT /* ? */ $1"},
      {"SELECT 'unterminated ?", "SELECT 'unterminated ?"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(numbered_placeholders(in), out) << in;
}

// Naming the engine is not enough: sqlite: without a path is refused like an unknown scheme.
TEST(DatabaseLocation, AcceptsOnlyTheTwoEngines) {
  for (const char* bad : {"", "sqlite:", "mysql://host/db", "http://x"})
    EXPECT_THROW(open_connection(bad), std::invalid_argument) << bad;
}

// A nested transaction acts as a savepoint. Its actions join the outer one's when it commits and
// are dropped when it goes out of scope uncommitted.
TEST_F(DatabaseTest, AfterCommitActionsRunOnceCommittedAndNeverForRolledBackWork) {
  std::vector<std::string> ran;
  {
    auto outer = s().db.transaction();
    EXPECT_TRUE(s().db.in_transaction());
    s().db.after_commit([&] { ran.push_back("outer"); });
    {
      auto dropped = s().db.transaction();
      s().db.after_commit([&] { ran.push_back("rolled back"); });
    }
    {
      auto kept = s().db.transaction();
      s().db.after_commit([&] { ran.push_back("savepoint"); });
      kept.commit();
    }
    // The inner commit has already happened, but its action must wait: the outer transaction could
    // still roll everything back.
    EXPECT_TRUE(ran.empty());
    outer.commit();
  }
  // The actions run in the order they were registered, without the one from the dropped savepoint.
  EXPECT_EQ(ran, (std::vector<std::string>{"outer", "savepoint"}));
  {
    auto abandoned = s().db.transaction();
    s().db.after_commit([&] { ran.push_back("abandoned"); });
  }
  // Still two: the abandoned transaction ran nothing, and the actions that had run before did not
  // run again.
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_FALSE(s().db.in_transaction());
}

TEST_F(DatabaseTest, AUniqueViolationIsAConstraintErrorAndLeavesTheDatabaseUsable) {
  s().accounts.create_user("x@example.com", "X", "xx", std::nullopt, false);
  // The transaction lives inside the try block, so it is rolled back before the handler runs and
  // the queries below meet a connection with no failed transaction open.
  try {
    auto tx = s().db.transaction();
    // Addresses are unique whatever their case, on both engines.
    s().accounts.create_user("X@Example.com", "Y", "yy", std::nullopt, false);
    FAIL() << "a second account with the same address was stored";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.is_constraint()) << e.what();
  }
  EXPECT_TRUE(s().accounts.find_by_email("X@EXAMPLE.COM"));
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM users"), 1);
}

TEST_F(DatabaseTest, ALostPostgresSessionReconnectsButNeverFinishesATransactionOnAFreshOne) {
  if (!data_.postgres()) GTEST_SKIP() << "PostgreSQL only";
  auto name =
      s().db.one<std::string>("SELECT current_database()", {}, [](const Row& r) { return r.text(0); });
  // Ends the sessions on this test's database from a separate connection to the cluster, so the
  // services notice the loss only with their next statement.
  auto sever = [&] {
    Database admin(*test_support::postgres_cluster());
    admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?", {*name});
  };
  sever();
  EXPECT_THROW(s().db.count("SELECT 1"), DbError);  // the statement that finds the session gone
  EXPECT_EQ(s().db.count("SELECT 1"), 1);           // the next one runs on a new session
  {
    // The first insert is lost with its session. If the third ran on a new session it would be
    // outside any transaction and be stored alone, half of a change. So every statement must fail
    // until the transaction object is gone.
    auto tx = s().db.transaction();
    s().db.exec("INSERT INTO settings (key, value) VALUES ('first', 'half')");
    sever();
    EXPECT_THROW(s().db.exec("INSERT INTO settings (key, value) VALUES ('a', 'b')"), DbError);
    EXPECT_THROW(s().db.exec("INSERT INTO settings (key, value) VALUES ('second', 'half')"), DbError);
  }
  // Neither half is stored, and the count itself shows that the connection works again after the
  // transaction has ended.
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM settings WHERE key IN ('first', 'second')"), 0);
}

TEST_F(DatabaseTest, AnEventIsStoredAndSentOnlyWithTheChangeItAnnounces) {
  auto sink = std::make_shared<RecordingSink>();
  s().hub.attach(sink, "w");
  // Attaching also reports the newest cursor, used here as a baseline that a rolled back publish
  // must leave unchanged.
  auto before = s().hub.attach(std::make_shared<RecordingSink>(), "w").newest;
  {
    auto tx = s().db.transaction();
    s().db.exec("INSERT INTO settings (key, value) VALUES ('k', 'rolled back')");
    s().hub.publish(EventScope{"w", "", {}, false, true}, {{"type", "x"}});
  }
  ioc_.poll();
  EXPECT_TRUE(sink->events.empty());
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM events"), 0);
  // A newest cursor that moved on anyway would point clients at an event that is not in the log.
  EXPECT_EQ(s().hub.attach(std::make_shared<RecordingSink>(), "w").newest, before);

  auto tx = s().db.transaction();
  s().db.exec("INSERT INTO settings (key, value) VALUES ('k', 'kept')");
  // The cursor is already assigned while the transaction is open; the delivered event must carry
  // the same one.
  auto sent = s().hub.publish(EventScope{"w", "", {}, false, true}, {{"type", "x"}});
  ioc_.poll();
  EXPECT_TRUE(sink->events.empty()) << "sent before its change was committed";
  tx.commit();
  // An io_context that has run out of work counts as stopped, and poll would return at once
  // without this restart.
  ioc_.restart();
  ioc_.poll();
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0]->cursor, sent->cursor);
  EXPECT_EQ(s().hub.attach(std::make_shared<RecordingSink>(), "w").newest, Cursor::parse(sent->cursor));
}

// Four threads post 25 messages each through one set of services, so seq numbers, cursors and
// deliveries all compete.
TEST_F(DatabaseTest, ConcurrentPostsKeepEveryMessageWithItsEventAndLeaveInSeqOrder) {
  auto ws = s().workspaces.create("Team", "team", "u");
  std::vector<std::string> members;
  for (int i = 0; i < 4; ++i) {
    auto u = s().accounts.create_user("p" + std::to_string(i) + "@example.com", "P", "pp" + std::to_string(i),
                                      std::nullopt, true);
    members.push_back(s().workspaces.add_user(ws.id, u.id, "member"));
  }
  auto channel = s().conversations.create_channel(ws.id, "general", "", false, members);
  auto sink = std::make_shared<RecordingSink>();
  s().hub.attach(sink, ws.id);
  std::vector<std::thread> writers;
  for (const auto& m : members)
    writers.emplace_back([&, m] {
      for (int i = 0; i < 25; ++i)
        post_message(s(), channel, NewMessage{channel.id, m, std::nullopt, "hi", "[]", {}, std::nullopt});
    });
  // The writers are joined before polling, so the sink is filled by this thread alone and after
  // all 100 posts.
  for (auto& t : writers) t.join();
  ioc_.poll();

  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM messages"), 100);
  // One event for each message and none from the setup above.
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM events"), 100);
  ASSERT_EQ(sink->events.size(), 100u);
  std::int64_t last_seq = 0;
  std::optional<Cursor> last_cursor;
  for (const auto& e : sink->events) {
    auto seq = nlohmann::json::parse(e->text)["message"]["seq"].get<std::int64_t>();
    // The channel is new, so its numbers must run from 1 to 100 without a gap. Comparing with the
    // previous one plus 1 catches a lost, repeated or swapped event.
    EXPECT_EQ(seq, last_seq + 1) << "message.new left out of seq order";
    last_seq = seq;
    auto cursor = Cursor::parse(e->cursor);
    // Cursors must rise strictly in the same order, or a client resuming from one could miss an
    // event delivered after it.
    EXPECT_TRUE(!last_cursor || *last_cursor < *cursor);
    last_cursor = cursor;
  }
}

TEST(DataCopy, MovesASqliteDatabaseIntoPostgresKeepingIdsCursorsAndSessions) {
  if (!test_support::postgres_cluster())
    GTEST_SKIP() << "needs BRINDLOW_TEST_POSTGRES (scripts/pg-private run)";
  TestDatabase sqlite(Dialect::sqlite);
  TestDatabase postgres(Dialect::postgres);
  boost::asio::io_context ioc;
  Settings settings;
  settings.data_dir = sqlite.dir().string();
  settings.database = sqlite.location();
  std::string token, channel_id, cursor;
  std::int64_t last_outbox = 0;
  {
    // The old services live in their own scope, so they are shut down before the copy reads their
    // database.
    Services old(settings, ioc.get_executor());
    auto u = old.accounts.create_user("ada@example.com", "Ada", "ada", std::nullopt, true);
    token = old.accounts.create_session(u.id, std::nullopt, 60000).token;
    auto ws = old.workspaces.create("Team", "team", u.id);
    auto m = old.workspaces.add_user(ws.id, u.id, "admin");
    auto c = old.conversations.create_channel(ws.id, "general", "", false, {m});
    channel_id = c.id;
    for (int i = 0; i < 250; ++i)
      post_message(old, c,
                   NewMessage{c.id, m, std::nullopt, "m" + std::to_string(i), "[]", {}, std::nullopt});
    // Published last, so this is the newest cursor the copied database must report.
    cursor = old.hub.publish(EventScope{ws.id, "", {}, false, true}, {{"type", "x"}})->cursor;
    last_outbox = old.outbox.add("invite", "b@example.com", "s", "b");
    old.telemetry.add("crash", "{}");
  }
  Database from(sqlite.location());
  Database to(postgres.location());
  auto report = copy_database(from, to);
  // The report gives a row count for each table, checked against both sides so that neither a
  // skipped row nor a wrong report goes unnoticed.
  for (const auto& [table, rows] : report) {
    EXPECT_EQ(rows, from.count("SELECT COUNT(*) FROM \"" + table + "\"")) << table;
    EXPECT_EQ(rows, to.count("SELECT COUNT(*) FROM \"" + table + "\"")) << table;
  }
  // A second run finds the rows of the first and must refuse; the count below shows that it added
  // nothing.
  EXPECT_THROW(copy_database(from, to), std::runtime_error) << "copied into a database holding data";
  EXPECT_EQ(to.count("SELECT COUNT(*) FROM messages"), 250);

  // Only the database changes while the data directory stays, as in a real move. The token issued
  // before the copy must still find its session.
  settings.database = postgres.location();
  Services moved(settings, ioc.get_executor());
  auto session = moved.accounts.find_session(token);
  ASSERT_TRUE(session);
  auto page = moved.conversations.message_page(channel_id, std::nullopt, {}, 100);
  // The messages were numbered from 0, so the last of 250 is m249, and a page without a starting
  // point ends with it.
  EXPECT_EQ(page.messages.back().body_md, "m249");
  EXPECT_EQ(moved.conversations.member_ids(channel_id).size(), 1u);
  // The newest cursor and every older one still replay; new rows continue after the copied ids.
  auto newest = moved.hub.attach(std::make_shared<RecordingSink>(), "none").newest;
  EXPECT_EQ(newest, Cursor::parse(cursor));
  auto next = moved.hub.publish(EventScope{"w", "", {}, false, true}, {{"type", "x"}});
  // New events and outbox rows must be numbered above the copied ones; a counter starting over
  // would collide with existing ids or sort new events before old cursors.
  EXPECT_GT(Cursor::parse(next->cursor)->seq, newest->seq);
  EXPECT_GT(moved.outbox.add("invite", "c@example.com", "s", "b"), last_outbox);
  auto u2 = moved.accounts.create_user("new@example.com", "New", "newbie", std::nullopt, true);
  EXPECT_TRUE(moved.accounts.find(u2.id));
}

// The replay log is kept per workspace: a team that writes a lot loses its own oldest events, never
// another team's.
TEST_F(DatabaseTest, OneBusyWorkspaceCannotPushAnotherOutOfTheReplayLog) {
  // A second hub on the same database, with a replay limit of 10 instead of the default.
  EventHub hub(s().db, ioc_.get_executor(), 10);
  auto first_quiet = hub.publish(EventScope{"quiet", "", {}, false, true}, {{"type", "x"}});
  auto first_busy = hub.publish(EventScope{"busy", "", {}, false, true}, {{"type", "x"}});
  std::shared_ptr<const OutboundEvent> last;
  for (int i = 0; i < 1200; ++i) last = hub.publish(EventScope{"busy", "", {}, false, true}, {{"type", "x"}});
  for (int i = 0; i < 3; ++i) hub.publish(EventScope{"quiet", "", {}, false, true}, {{"type", "x"}});
  auto newest = hub.attach(std::make_shared<RecordingSink>(), "quiet").newest;

  // The quiet workspace has four events, so replay after its first returns three, although 1200
  // busy ones were written in between.
  auto quiet = hub.replay("quiet", *Cursor::parse(first_quiet->cursor), newest);
  EXPECT_TRUE(quiet.ok) << quiet.reason;
  EXPECT_EQ(quiet.events.size(), 3u);
  auto busy = hub.replay("busy", *Cursor::parse(first_busy->cursor), Cursor::parse(last->cursor));
  EXPECT_EQ(busy.reason, "too_old");
  // Of 1201 busy events at most 510 may remain. The bound is looser than the limit of 10, so
  // trimming need not happen on every publish.
  EXPECT_LE(s().db.count("SELECT COUNT(*) FROM events WHERE workspace_id = 'busy'"), 510);
}
