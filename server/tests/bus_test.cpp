// The Redis bus: addresses, and the outbox drain and replay against a real Redis (a private one started
// by scripts/redis-private; these tests skip without BRINDLOW_TEST_REDIS).
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <cstdlib>

#include "server/bus/redis_bus.hpp"
#include "server/db/database.hpp"
#include "server/util/time.hpp"
#include "test_database.hpp"

namespace brindlow::server {
namespace {

using bus::parse_redis_url;
using nlohmann::json;

TEST(RedisAddress, ParsesTheForms) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* socket;
    const char* user;
    const char* password;
    int db;
  };
  for (const auto& c : std::vector<Case>{
           {"redis://127.0.0.1:6380", "127.0.0.1", 6380, "", "", "", 0},
           {"redis://localhost", "localhost", 6379, "", "", "", 0},
           {"redis://:s3cret@127.0.0.1:7000/3", "127.0.0.1", 7000, "", "", "s3cret", 3},
           {"redis://ops:pa:ss@[::1]:7001/2", "::1", 7001, "", "ops", "pa:ss", 2},
           {"unix:/run/redis.sock", "", 6379, "/run/redis.sock", "", "", 0},
           {"unix:/tmp/r.sock?db=5", "", 6379, "/tmp/r.sock", "", "", 5},
       }) {
    SCOPED_TRACE(c.url);
    auto a = parse_redis_url(c.url);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.socket_path, c.socket);
    EXPECT_EQ(a.user, c.user);
    EXPECT_EQ(a.password, c.password);
    EXPECT_EQ(a.db, c.db);
  }
}

// The addresses carrying hunter2 fail on the port, one above 65535 and one not a number. The error
// text may end up in a log, so it must describe the problem without quoting the address whole.
TEST(RedisAddress, RefusesBadOnesWithoutRepeatingThePassword) {
  for (const char* url : {"http://127.0.0.1:6379", "redis://", "redis://:hunter2@host:99999",
                          "redis://:hunter2@host:port", "redis://host/x", "unix:", "unix:/s?db=-1"}) {
    SCOPED_TRACE(url);
    try {
      parse_redis_url(url);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos);
    }
  }
}

// Members are destroyed in reverse order of declaration, so the hub goes before the database and
// the io_context it was built on, and the store with the database's location goes last. Keep that
// order when adding members.
class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* url = std::getenv("BRINDLOW_TEST_REDIS");
    // Skipping inside SetUp also keeps the test body from running, so no test reaches the null
    // pointers left unset below.
    if (!url || !*url) GTEST_SKIP() << "no private Redis (scripts/redis-private run)";
    url_ = url;
    db_ = std::make_unique<Database>(store_.location());
    migrate(*db_);
    hub_ = std::make_unique<EventHub>(*db_, ioc_.get_executor());
    // The 5 is the number of entries a workspace's stream retains; the replay test counts on it.
    hub_->connect_bus(bus::BusOptions{url_, 5, store_.location(), std::chrono::milliseconds(50)});
    redis_ = std::make_unique<bus::RedisConnection>(bus::parse_redis_url(url_), std::chrono::seconds(5));
  }

  // The namespace is read from the settings table of this test's own database, so the keys built
  // here match the ones the hub writes. The result is dereferenced unchecked: the row must exist
  // before any helper is called.
  std::string prefix() {
    return "brindlow:" +
           *db_->one<std::string>("SELECT value FROM settings WHERE key = 'bus_namespace'", {},
                                  [](const Row& r) { return r.text(0); }) +
           ":";
  }
  // The range from - to + covers the whole stream, oldest entry first, and the first element of an
  // entry is its id.
  std::vector<std::string> stream_ids(const std::string& workspace) {
    std::vector<std::string> ids;
    for (const auto& e : redis_->command({"XRANGE", prefix() + "events:" + workspace, "-", "+"}).elements)
      ids.push_back(e.elements[0].str);
    return ids;
  }
  // The payload number n tells events apart after a replay. The returned cursor is what the
  // drained entry must carry as its stream id.
  std::string publish(const std::string& workspace, int n) {
    return hub_->publish(EventScope{workspace, "c1", {"m1"}, false, true}, json{{"type", "test"}, {"n", n}})
        ->cursor;
  }

  test_support::TestDatabase store_;
  std::string url_;
  boost::asio::io_context ioc_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<EventHub> hub_;
  std::unique_ptr<bus::RedisConnection> redis_;
};

TEST_F(BusTest, DrainsCommittedEventsOnceWithTheirCursorsAsIdsAndNothingRolledBack) {
  std::vector<std::string> cursors;
  for (int i = 0; i < 3; ++i) cursors.push_back(publish("w1", i));
  {
    // The transaction leaves its scope without a commit, so the event numbered 99 is rolled back
    // and its cursor is deliberately not added to the expected list.
    auto tx = db_->transaction();
    publish("w1", 99);  // never committed
  }
  cursors.push_back(publish("w1", 3));
  hub_->bus()->drain_now();
  // Comparing whole lists checks the count, the order and the ids at once: four committed events,
  // with no trace of the one rolled back.
  EXPECT_EQ(stream_ids("w1"), cursors);

  // The mark lost after the entries went in (a crash between the two, a Redis restart without its
  // data): draining again repeats nothing, and what comes after still arrives.
  redis_->command({"DEL", prefix() + "drained"});
  cursors.push_back(publish("w1", 4));
  hub_->bus()->drain_now();
  // Four earlier entries and one new make five, which just fits the retention, so the full list of
  // cursors can still be expected.
  EXPECT_EQ(stream_ids("w1"), cursors);
}

TEST_F(BusTest, ReplayReadsTheStreamAndNeverSkipsSilently) {
  std::vector<std::string> cursors;
  for (int i = 0; i < 8; ++i) cursors.push_back(publish("w2", i));
  publish("other", 0);
  hub_->bus()->drain_now();
  // The upper end of the replay is the last event of w2, not the later one published to the other
  // workspace.
  auto newest = Cursor::parse(cursors.back());
  auto at = [&](std::size_t i) { return *Cursor::parse(cursors[i]); };
  // Retention is 5: the stream holds cursors[3..7].
  struct Case {
    Cursor from;
    bool ok;
    const char* reason;
    std::size_t events;
    std::size_t limit;
  };
  // A cursor names the last event already seen, so replay starts after it: from cursors[3] come
  // events 4 to 7, four in all, and from cursors[7] none. From cursors[1] the next event, 2, is
  // already trimmed, hence too_old. A sequence raised by 1000 was not issued to w2, and four
  // events against a limit of 3 are too_far. A refusal returns no events rather than a part of
  // them.
  for (const auto& c : std::vector<Case>{
           {at(3), true, "", 4, 100},
           {at(7), true, "", 0, 100},
           {at(1), false, "too_old", 0, 100},
           {Cursor{}, false, "too_old", 0, 100},
           {Cursor{at(5).ms, at(5).seq + 1000}, false, "unknown_cursor", 0, 100},
           {at(3), false, "too_far", 0, 3},
       }) {
    SCOPED_TRACE(c.from.text());
    auto r = hub_->replay("w2", c.from, newest, c.limit);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.events.size(), c.events);
  }
  // Starting after cursors[4] leaves events 5, 6 and 7, so the first has cursors[5] and the third
  // carries n = 7.
  auto r = hub_->replay("w2", at(4), newest, 100);
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[0]->cursor, cursors[5]);
  EXPECT_EQ(json::parse(r.events[2]->text).value("n", -1), 7);
}

TEST_F(BusTest, MembersLeftOnAVanishedNodeAreAnnouncedOfflineOnce) {
  auto* bus = hub_->bus();
  bus->follow("w3");
  auto key = prefix() + "online:w3";
  // The score of a presence entry is its expiry in milliseconds, and the entry itself joins member
  // and node with a bar. One millisecond in the past is enough to count as expired.
  auto expired = std::to_string(now_ms() - 1);
  auto valid = std::to_string(now_ms() + 60'000);
  // "gone" was only on the node that stopped renewing; "moved" is also connected through a live node.
  redis_->command({"ZADD", key, expired, "gone|dead-node"});
  redis_->command({"ZADD", key, expired, "moved|dead-node"});
  redis_->command({"ZADD", key, valid, "moved|live-node"});
  auto notices = [&] {
    std::vector<std::string> out;
    for (const auto& e : redis_->command({"XRANGE", prefix() + "live:w3", "-", "+"}).elements) {
      // A stream entry is an id followed by a flat list of field names and values, so index 1 of
      // that list is the first field's value: a JSON text with the event under "e".
      auto event = json::parse(e.elements[1].elements[1].str).at("e");
      out.push_back(event.value("memberId", "") + " " + event.value("status", ""));
    }
    return out;
  };
  // Expired entries are already left out before any reaping, and moved is listed once although it
  // has entries on two nodes.
  EXPECT_EQ(bus->online_members("w3"), std::vector<std::string>{"moved"});
  bus->reap_vanished_presence();
  bus->reap_vanished_presence();  // a second node (or a second pass) finds nothing left to announce
  EXPECT_EQ(notices(), std::vector<std::string>{"gone offline"});
  // Both expired entries are gone, including the one for moved that caused no notice; only moved
  // on live-node remains.
  EXPECT_EQ(redis_->command({"ZCARD", key}).integer, 1);
}

}  // namespace
}  // namespace brindlow::server
