// Stores and the event log against a real database: SQLite in a temporary directory, or PostgreSQL
// when the suite runs under scripts/pg-private (see test_database.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <future>

#include "server/app/services.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"
#include "test_database.hpp"

using namespace brindlow::server;

namespace {

// Runs the stores, the event log and search against a fresh database for every test. The fixture
// opens the database first and builds the services on it; tests then act through the stores and
// use raw SQL for states or checks that the stores are not asked for. Some tests build a second
// store, hub or search object on the same database to give it a small limit. The io_context only
// lends its executor: no test here runs it, so nothing may depend on a handler posted to it.
class StoreTest : public ::testing::Test {
 protected:
  // The services take their location from the test database, so it has to exist before they are
  // built.
  void SetUp() override {
    data_ = std::make_unique<test_support::TestDatabase>();
    Settings settings;
    settings.data_dir = data_->dir().string();
    settings.database = data_->location();
    services_ = std::make_unique<Services>(settings, ioc_.get_executor());
  }
  void TearDown() override {
    // Services go first, while the database they use is still in place.
    services_.reset();
    data_.reset();
  }
  Services& s() { return *services_; }

  // Declared first and therefore destroyed last, since the services are built with its executor.
  boost::asio::io_context ioc_;
  std::unique_ptr<test_support::TestDatabase> data_;
  std::unique_ptr<Services> services_;
};

}  // namespace

TEST_F(StoreTest, SessionsAreFoundByTokenOnlyAndEndWhenDeleted) {
  auto user = s().accounts.create_user("a@example.com", "A", "aa", std::nullopt, false);
  auto created = s().accounts.create_session(user.id, std::nullopt, 60000);
  ASSERT_TRUE(s().accounts.find_session(created.token));
  // Only the digest is stored: the token itself appears nowhere in the table.
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {created.token}), 0);
  EXPECT_FALSE(s().accounts.find_session(created.token + "x"));
  s().accounts.delete_session(created.session.id);
  EXPECT_FALSE(s().accounts.find_session(created.token));
  // A negative lifetime puts the end in the past at once, so expiry is tested without waiting.
  auto expired = s().accounts.create_session(user.id, std::nullopt, -1);
  EXPECT_FALSE(s().accounts.find_session(expired.token));
}

TEST_F(StoreTest, MailTokensWorkOnce) {
  auto user = s().accounts.create_user("b@example.com", "B", "bb", std::nullopt, false);
  auto token = s().accounts.create_mail_token("reset", user.id, 60000);
  // A wrong purpose must not use the token up: the next line still redeems it.
  EXPECT_FALSE(s().accounts.consume_mail_token("verify", token));  // wrong purpose
  EXPECT_EQ(s().accounts.consume_mail_token("reset", token), user.id);
  EXPECT_FALSE(s().accounts.consume_mail_token("reset", token));
}

TEST_F(StoreTest, UnreadCountsSkipOwnRepliesAndReadMessages) {
  auto ws = s().workspaces.create("Team", "team", "u");
  auto a = s().accounts.create_user("c@example.com", "C", "cc", std::nullopt, true);
  auto b = s().accounts.create_user("d@example.com", "D", "dd", std::nullopt, true);
  auto ma = s().workspaces.add_user(ws.id, a.id, "admin");
  auto mb = s().workspaces.add_user(ws.id, b.id, "member");
  auto channel = s().conversations.create_channel(ws.id, "general", "", false, {ma, mb});
  auto root =
      s().conversations.append_message({channel.id, mb, std::nullopt, "hello", "[]", {}, std::nullopt});
  // Mentions are handed over as member ids beside the text, so the list {ma} is what marks this
  // message for A.
  s().conversations.append_message({channel.id, mb, std::nullopt, "@cc look", "[]", {ma}, std::nullopt});
  s().conversations.append_message({channel.id, mb, root.id, "a reply", "[]", {ma}, std::nullopt});
  s().conversations.append_message({channel.id, ma, std::nullopt, "mine", "[]", {}, std::nullopt});
  // Posting moved A's read position to their own message: everything before it counts as read.
  auto rows = s().conversations.list_for_member(ws.id, ma);
  // Stops before rows[0] is read if the list is empty.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].unread_count, 0);
  // Two new messages mention A, but only the first is in the channel itself. That is why both the
  // unread count and the mention count are 1 and not 2.
  s().conversations.append_message({channel.id, mb, std::nullopt, "@cc again", "[]", {ma}, std::nullopt});
  s().conversations.append_message({channel.id, mb, root.id, "thread", "[]", {ma}, std::nullopt});
  rows = s().conversations.list_for_member(ws.id, ma);
  EXPECT_EQ(rows[0].unread_count, 1);  // the thread reply does not count
  EXPECT_EQ(rows[0].unread_mentions, 1);
  s().conversations.mark_read(channel.id, ma);
  EXPECT_EQ(s().conversations.list_for_member(ws.id, ma)[0].unread_count, 0);
  // Both replies count for the thread, although neither was counted as unread in the channel.
  EXPECT_EQ(s().conversations.find_message(root.id)->reply_count, 2);
}

TEST_F(StoreTest, RepeatedClientMessageIdStoresOnce) {
  auto ws = s().workspaces.create("Team", "team", "u");
  auto u = s().accounts.create_user("e@example.com", "E", "ee", std::nullopt, true);
  auto m = s().workspaces.add_user(ws.id, u.id, "admin");
  auto c = s().conversations.create_dm(ws.id, {m});
  // The second call has to write false over the true left by the first, so the flag is shown to be
  // set in both outcomes.
  bool created = false;
  auto first = s().conversations.append_message({c.id, m, std::nullopt, "x", "[]", {}, "m_abc"}, &created);
  EXPECT_TRUE(created);
  // The repeat is no error: it returns the message already stored under that client id, and the
  // caller learns from the flag that nothing was added.
  auto again = s().conversations.append_message({c.id, m, std::nullopt, "x", "[]", {}, "m_abc"}, &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(first.id, again.id);
}

TEST_F(StoreTest, TaskPagesFollowTheCursorToTheEnd) {
  auto ws = s().workspaces.create("Team", "team", "u");
  for (int i = 0; i < 7; ++i)
    s().tasks.create(ws.id, "t" + std::to_string(i), "backlog", {}, std::nullopt, "u");
  std::set<std::string> seen;
  std::optional<std::string> cursor;
  int pages = 0;
  // The first page is asked for without a cursor, and a page that returns none is the last. Seven
  // tasks at three a page give 3, 3 and 1, so a fourth, empty page would show up in the count.
  do {
    auto page = s().tasks.page(ws.id, cursor, 3);
    // The insert fails on an id already seen, which would mean that two pages overlap.
    for (const auto& t : page.tasks) EXPECT_TRUE(seen.insert(t.id).second);
    cursor = page.next_cursor;
    ++pages;
  } while (cursor);
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(pages, 3);
}

TEST_F(StoreTest, MessagePagesSkipDeletedMessagesAndKeepThreadsApart) {
  auto ws = s().workspaces.create("Team", "team", "u");
  auto u = s().accounts.create_user("f@example.com", "F", "ff", std::nullopt, true);
  auto m = s().workspaces.add_user(ws.id, u.id, "admin");
  auto c = s().conversations.create_dm(ws.id, {m});
  // Indexes are one behind the names: top[1] is t2, which gets the reply, and top[3] is t4, which
  // is deleted.
  std::vector<Message> top;
  for (int i = 1; i <= 5; ++i)
    top.push_back(
        s().conversations.append_message({c.id, m, std::nullopt, "t" + std::to_string(i), "[]", {}, {}}));
  auto reply = s().conversations.append_message({c.id, m, top[1].id, "r", "[]", {}, std::nullopt});
  s().db.exec("UPDATE messages SET deleted_at = 1 WHERE id = ?", {top[3].id});
  auto bodies = [](const std::vector<Message>& list) {
    std::string out;
    for (const auto& msg : list) out += msg.body_md + " ";
    return out;
  };

  // An empty position starts at the newest message. The page picks the newest three but lists them
  // oldest first.
  auto newest = s().conversations.message_page(c.id, std::nullopt, {}, 3);
  EXPECT_EQ(bodies(newest.messages), "t2 t3 t5 ");  // t4 is deleted, the reply is in its thread
  EXPECT_TRUE(newest.has_more);
  // The position is the sequence of the oldest message shown, and that message is itself left out
  // of the next page.
  auto older = s().conversations.message_page(c.id, std::nullopt, {newest.messages[0].seq, std::nullopt}, 3);
  EXPECT_EQ(bodies(older.messages), "t1 ");
  EXPECT_FALSE(older.has_more);
  // A thread page holds the replies only, without the message they answer.
  EXPECT_EQ(bodies(s().conversations.message_page(c.id, top[1].id, {}, 50).messages), "r ");

  // One message on each side of t3: the deleted t4 does not use up the place after it, so t5 fills
  // it and nothing later remains.
  auto window = s().conversations.messages_around(top[2], 1, 1);
  EXPECT_EQ(bodies(window.messages), "t2 t3 t5 ");
  EXPECT_TRUE(window.has_earlier);
  EXPECT_FALSE(window.has_later);
  // Around a reply the window stays in its thread, so even room for five on each side adds no
  // channel messages.
  EXPECT_EQ(bodies(s().conversations.messages_around(reply, 5, 5).messages), "r ");
}

TEST_F(StoreTest, PendingApprovalsAndCardsAwaitingPeople) {
  auto ws = s().workspaces.create("Team", "team", "u");
  auto bot = s().workspaces.create_agent(ws.id, "Bot", "bot", "", "", false);
  auto open = s().approvals.create(ws.id, bot.id, "deploy", "ship it", "{}", std::nullopt);
  // Still undecided but already past its expiry, so it must be missing from the pending list.
  s().approvals.create(ws.id, bot.id, "deploy", "too late", "{}", now_ms() - 1);
  auto decided = s().approvals.create(ws.id, bot.id, "deploy", "done", "{}", std::nullopt);
  s().db.exec("UPDATE approvals SET status = 'approved' WHERE id = ?", {decided.id});
  auto pending = s().approvals.pending(ws.id);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].id, open.id);
  EXPECT_TRUE(open.id.starts_with("ap_"));

  // Two kinds of card wait for people: those in review and unfinished ones whose verification
  // failed. The others each miss by one condition: "finished" has the failed verdict but is done,
  // the subtask is in review but has a parent, and "plain" has neither.
  auto review = s().tasks.create(ws.id, "in review", "review", {}, std::nullopt, "m");
  auto gated = s().tasks.create(ws.id, "gated", "in_progress", {}, std::nullopt, "m");
  s().tasks.set_verification(gated.id, R"({"verdict":"fail"})");
  auto finished = s().tasks.create(ws.id, "finished", "done", {}, std::nullopt, "m");
  s().tasks.set_verification(finished.id, R"({"verdict":"fail"})");
  s().tasks.create(ws.id, "subtask in review", "review", {}, review.id, "m");
  s().tasks.create(ws.id, "plain", "backlog", {}, std::nullopt, "m");
  std::set<std::string> titles;
  for (const auto& t : s().tasks.awaiting_people(ws.id)) titles.insert(t.title);
  EXPECT_EQ(titles, (std::set<std::string>{"in review", "gated"}));
}

TEST_F(StoreTest, TelemetryKeepsOnlyTheNewestRows) {
  TelemetryStore small(s().db, 3);
  // With room for three rows, adding n = 0 to 4 leaves 2, 3 and 4, so the oldest one kept is 2.
  for (int i = 0; i < 5; ++i) small.add("crash", "{\"n\":" + std::to_string(i) + "}");
  EXPECT_EQ(small.count("crash"), 3);
  auto oldest = s().db.one<std::string>("SELECT body_json FROM telemetry ORDER BY id LIMIT 1", {},
                                        [](const Row& r) { return r.text(0); });
  // A missing row or key turns into -1 here, which fails the comparison instead of throwing.
  EXPECT_EQ(nlohmann::json::parse(oldest.value_or("{}")).value("n", -1), 2);
}

TEST_F(StoreTest, EventLogReplaysFromACursorAndRefusesUnknownOrTrimmedOnes) {
  EventHub hub(s().db, ioc_.get_executor(), 3);
  std::vector<std::string> cursors;
  for (int i = 0; i < 3; ++i)
    cursors.push_back(hub.publish(EventScope{"w", "", {}, false, true}, {{"type", "x"}, {"i", i}})->cursor);
  // Goes into the same log between events of "w", so replay has to filter by workspace and cannot
  // rely on a range of sequences alone.
  hub.publish(EventScope{"other", "", {}, false, true}, {{"type", "x"}});
  auto newest =
      Cursor::parse(hub.publish(EventScope{"w", "", {}, false, true}, {{"type", "x"}, {"i", 3}})->cursor);

  // The start is exclusive and the end inclusive. Five events are in the log by now against a
  // capacity of three, and the first is still found, so trimming does not follow each publish at
  // once.
  auto replay = hub.replay("w", *Cursor::parse(cursors[0]), newest);
  ASSERT_TRUE(replay.ok);
  ASSERT_EQ(replay.events.size(), 3u);  // 1, 2, 3 of this workspace; the other workspace's event is not here
  EXPECT_EQ(replay.events.front()->cursor, cursors[1]);

  auto forged = *Cursor::parse(cursors[1]);
  // The sequence alone is not enough to accept a cursor: its time must also match the stored
  // event, or a client could resume at an unrelated place.
  forged.ms += 1;  // right sequence, wrong time: a cursor from another log
  EXPECT_EQ(hub.replay("w", forged, newest).reason, "unknown_cursor");
  EXPECT_EQ(hub.replay("w", Cursor{1, 999}, newest).reason, "unknown_cursor");
  // The last argument limits how much may be replayed. With 0, the event after this cursor is
  // already too many.
  EXPECT_EQ(hub.replay("w", *Cursor::parse(cursors[2]), newest, 0).reason, "too_far");

  // Capacity 3: trimming drops the oldest, whose cursors then answer too_old.
  for (int i = 0; i < 600; ++i) hub.publish(EventScope{"w", "", {}, false, true}, {{"type", "x"}});
  EXPECT_EQ(hub.replay("w", *Cursor::parse(cursors[0]), Cursor{UINT64_MAX, UINT64_MAX - 1}).reason,
            "too_old");
}

TEST(Visibility, ConversationEventsReachParticipantsAndSubscribersOfOpenChannels) {
  Viewer member{"s", "u", "m1", "w", false, {}};
  Viewer subscriber{"s2", "u2", "m9", "w", false, {"c1"}};
  // Has the same member id as the participant m1 but another workspace, so only the workspace
  // comparison can keep it out.
  Viewer elsewhere{"s3", "u3", "m1", "w2", false, {}};
  OutboundEvent open_channel;
  open_channel.scope = EventScope{"w", "c1", {"m1", "m2"}, true, true};
  OutboundEvent private_read;
  // The participant list names m2 alone and the channel flag is false, so being subscribed to c1
  // gives no access.
  private_read.scope = EventScope{"w", "c1", {"m2"}, false, true};
  OutboundEvent workspace_wide;
  // An empty conversation id means that the event is for the whole workspace, with no need for
  // participants or subscriptions.
  workspace_wide.scope = EventScope{"w", "", {}, false, true};
  EXPECT_TRUE(visible_to(member, open_channel));
  EXPECT_TRUE(visible_to(subscriber, open_channel));
  EXPECT_FALSE(visible_to(elsewhere, open_channel));
  EXPECT_FALSE(visible_to(member, private_read));
  EXPECT_FALSE(visible_to(subscriber, private_read));
  EXPECT_TRUE(visible_to(subscriber, workspace_wide));
}

TEST_F(StoreTest, MailBodiesWithTheirLinksNeverReachTheDatabase) {
  // Written by an earlier version: cleared when the server starts.
  s().db.exec(
      "INSERT INTO outbox (kind, recipient, subject, body, created_at) VALUES ('reset', 'a@x.io', 'S', "
      "'https://x/reset?token=old', 1)");
  s().outbox.forget_stored_bodies();

  // Shares the table with the services' outbox but keeps its own bodies in memory, so each store
  // returns only what was added through it.
  OutboxStore dev_outbox(s().db, true);
  auto first = dev_outbox.add("reset", "a@example.com", "Reset", "https://x/reset?token=secret1");
  auto second = s().outbox.add("verify", "b@example.com", "Verify", "https://x/verify?token=secret2");
  EXPECT_GT(second, first);
  // Three rows: the old one and one from each store. Clearing empties the body and leaves the row.
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM outbox"), 3);
  EXPECT_EQ(s().db.count("SELECT COUNT(*) FROM outbox WHERE body <> ''"), 0);
  // Only the development outbox keeps bodies, in memory, newest first and bounded.
  EXPECT_TRUE(s().outbox.recent(50).empty());
  ASSERT_EQ(dev_outbox.recent(50).size(), 1u);
  EXPECT_EQ(dev_outbox.recent(50)[0].body, "https://x/reset?token=secret1");
  for (int i = 0; i < 60; ++i) dev_outbox.add("verify", "c@example.com", "V" + std::to_string(i), "b");
  // Asks for more than may be kept, so the size of the answer is set by the bound and not by the
  // request.
  auto kept = dev_outbox.recent(100);
  ASSERT_EQ(kept.size(), OutboxStore::kKeptBodies);
  EXPECT_EQ(kept.front().subject, "V59");
}

TEST_F(StoreTest, AttachmentLookupMatchesTheWholeKeyOnly) {
  auto ws = s().workspaces.create("Team", "team3", "u");
  auto a = s().accounts.create_user("g@example.com", "G", "gg", std::nullopt, true);
  auto ma = s().workspaces.add_user(ws.id, a.id, "admin");
  auto one = s().conversations.create_channel(ws.id, "one", "", false, {ma});
  auto two = s().conversations.create_channel(ws.id, "two", "", false, {ma});
  auto gone = s().conversations.create_channel(ws.id, "gone", "", false, {ma});
  auto attach = [&](const std::string& conversation, const std::string& key) {
    NewMessage m;
    m.conversation_id = conversation;
    m.member_id = ma;
    // The key is stored inside JSON text, so the lookup must match a complete key there and not a
    // piece of that text.
    m.attachments_json = nlohmann::json::array({{{"key", key}, {"name", "x.png"}}}).dump();
    return s().conversations.append_message(m);
  };
  attach(one.id, "f_abc");
  attach(two.id, "fxabc");  // "_" must not act as a wildcard
  // Contains the wanted key as a prefix, which a plain substring search would accept.
  attach(two.id, "f_abcd");
  // The only other exact match, in a channel of its own, so the result shows that a deleted
  // message no longer gives access to a file.
  auto deleted = attach(gone.id, "f_abc");
  s().db.exec("UPDATE messages SET deleted_at = 1 WHERE id = ?", {deleted.id});
  EXPECT_EQ(s().uploads.conversations_attaching("f_abc"), std::vector<std::string>{one.id});
  EXPECT_TRUE(s().uploads.conversations_attaching("f_ab").empty());
  EXPECT_TRUE(s().uploads.conversations_attaching("f_%").empty());
}

TEST_F(StoreTest, SearchRanksOnlyTheNewestVisibleMatchesAndStillFindsRareWords) {
  auto ws = s().workspaces.create("Team", "team", "u");
  auto a = s().accounts.create_user("s1@example.com", "S1", "s1", std::nullopt, true);
  auto b = s().accounts.create_user("s2@example.com", "S2", "s2", std::nullopt, true);
  auto ma = s().workspaces.add_user(ws.id, a.id, "admin");
  auto mb = s().workspaces.add_user(ws.id, b.id, "member");
  auto general = s().conversations.create_channel(ws.id, "general", "", false, {ma, mb});
  auto secret = s().conversations.create_channel(ws.id, "secret", "", true, {ma});
  // A cap of four on the matches that get ranked, small enough to be reached with a few messages.
  MessageSearch search(s().db, 4);
  auto post = [&](const Conversation& c, const std::string& body) {
    auto m = s().conversations.append_message({c.id, ma, std::nullopt, body, "[]", {}, std::nullopt});
    // Appending does not feed this separate search object, so each message is indexed by hand.
    search.index(m.id, m.body_md);
    return m.id;
  };
  // The oldest match is the best one by rank: only the cap keeps it out once newer matches abound.
  auto oldest = post(general, "alpha alpha alpha beta");
  // Newer matches the searcher may not see must not fill the capped set and hide the visible one.
  for (int i = 0; i < 10; ++i) post(secret, "alpha");
  std::vector<std::string> newest;
  for (int i = 0; i < 3; ++i) newest.push_back(post(general, "alpha alpha gamma"));
  auto ids = [](const std::vector<SearchHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.message_id);
    return out;
  };
  // B can see four matches, exactly the cap. If the cap were applied before the visibility check,
  // the four newest would be three from general and one from secret, and the oldest would be lost.
  auto seen = ids(search.search(ws.id, mb, "alpha", 12));
  // Both lists are sorted because this step compares which messages are found and not their rank.
  std::sort(seen.begin(), seen.end());
  auto expected = newest;
  expected.push_back(oldest);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(ids(search.search(ws.id, mb, "beta", 12)), std::vector<std::string>{oldest});
  // Among the four ranked matches the oldest leads, having the most repeats of the word.
  EXPECT_EQ(search.search(ws.id, mb, "alpha", 3)[0].message_id, oldest);
  // Past the cap the newest win; a rare word in an old message is still found.
  for (int i = 0; i < 5; ++i) post(general, "alpha");
  auto capped = search.search(ws.id, mb, "alpha", 3);
  EXPECT_EQ(capped.size(), 3u);
  for (const auto& h : capped) EXPECT_NE(h.message_id, oldest);
  // Only one message contains this word, so the cap cannot push it out: it counts matches and not
  // messages.
  EXPECT_EQ(ids(search.search(ws.id, mb, "beta", 12)), std::vector<std::string>{oldest});
  ASSERT_EQ(search.search(ws.id, ma, "gamma", 1).size(), 1u);
  // The excerpt has to contain U+2063, a character that shows nothing on screen.
  EXPECT_NE(search.search(ws.id, ma, "gamma", 1)[0].excerpt.find("\xE2\x81\xA3"), std::string::npos);
}

// A search reads through its own connection: a write transaction holding the shared database (as every
// request's session lookup needs it) neither waits for it nor makes it wait.
TEST_F(StoreTest, SearchRunsBesideAnOpenWriteTransaction) {
  auto ws = s().workspaces.create("Team", "team", "u");
  auto a = s().accounts.create_user("r1@example.com", "R1", "r1", std::nullopt, true);
  auto ma = s().workspaces.add_user(ws.id, a.id, "admin");
  auto general = s().conversations.create_channel(ws.id, "general", "", false, {ma});
  auto m = s().conversations.append_message(
      {general.id, ma, std::nullopt, "quarterly report", "[]", {}, std::nullopt});
  // Stored and indexed before the transaction opens, so the search needs nothing that is still
  // uncommitted.
  s().search.index(m.id, m.body_md);

  auto tx = s().db.transaction();
  // The update makes the transaction a writer; merely opening one may not take a write lock.
  s().db.exec("UPDATE workspaces SET name = 'Held' WHERE id = ?", {ws.id});
  // The policy forces a second thread. With the default one the call might be deferred, and
  // wait_for would never report it as ready.
  auto hits = std::async(std::launch::async, [&] { return s().search.search(ws.id, ma, "quarterly", 12); });
  ASSERT_EQ(hits.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(hits.get().size(), 1u);
  // Committed only after the result is in, so the search is proven to finish while the write is
  // still open.
  tx.commit();
}

// A statement on a time-limited connection stops with DbTimeout, and the connection serves the next one.
TEST_F(StoreTest, ATimeLimitedConnectionStopsALongStatement) {
  // A connection apart from the services' own, so the limit is tried out without touching the
  // shared one.
  Database reader(data_->location());
  reader.limit_statement_time(100);
  auto started = std::chrono::steady_clock::now();
  // Counting to a billion needs no table and runs far beyond the limit, so only an interruption
  // can end it in time.
  EXPECT_THROW(
      reader.count("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) "
                   "SELECT COUNT(*) FROM n"),
      DbTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // Uses the same connection again, to show that the stopped statement left it usable and the
  // limit does not hit a short one.
  EXPECT_EQ(reader.count("SELECT 7"), 7);
}
