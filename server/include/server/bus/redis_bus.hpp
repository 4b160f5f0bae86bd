#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/app/limits.hpp"
#include "server/bus/redis_client.hpp"
#include "server/db/database.hpp"
#include "server/realtime/cursor.hpp"
#include "server/realtime/event_hub.hpp"

namespace brindlow::server::bus {

struct BusOptions {
  std::string url;                       // redis://… or unix:PATH
  std::size_t retention = 20000;         // newest events kept per workspace stream
  std::string database_location;         // the drainer reads the event log through its own connection
  std::chrono::milliseconds sweep{250};  // how often the log is checked for events no node drained yet
};

// One logged event as the streams carry it.
struct BusEntry {
  Cursor cursor;
  EventScope scope;
  nlohmann::json event;
};

// The realtime events of every node, on Redis Streams. Its keys start with "brindlow:<namespace>:"
// (a name stored in the database): events:<workspace> (the log), live:<workspace> (typing, presence),
// online:<workspace> (who is connected to which node), drained (the outbox mark), wake:<node>, and the
// shared store's keys (tickets, counters).
//
// Durable events are written into the `events` table in the transaction of the change they announce (the
// outbox). A drainer copies committed rows in cursor order into the stream of their workspace, with the
// cursor as the entry id; a Lua script appends the entry and advances the drained mark in one step, so a
// crash anywhere in between neither loses nor repeats an entry, and several nodes may drain at once.
// Each stream keeps the newest `retention` entries; resume and replay read it.
//
// A reader thread per node follows, with blocking reads, the streams of the workspaces its connections
// belong to, plus a short non-durable stream per workspace for typing and presence, and hands every entry
// to `deliver` (the node's own fan-out).
class RedisBus : public SharedStore {
 public:
  using Deliver = std::function<void(BusEntry)>;
  RedisBus(BusOptions options, Deliver deliver);
  ~RedisBus() override;
  RedisBus(const RedisBus&) = delete;
  RedisBus& operator=(const RedisBus&) = delete;

  // Durable events were committed on this node: drain them now rather than at the next sweep.
  void committed();
  // Typing and presence: to the connections of every node, not logged.
  void publish_live(const EventScope& scope, const nlohmann::json& event);

  // Starts (or keeps) following a workspace's streams; answers the newest cursor of its log. Every entry
  // after that cursor reaches `deliver`.
  std::optional<Cursor> follow(const std::string& workspace_id);
  void unfollow(const std::string& workspace_id);

  struct Replay {
    bool ok = false;
    std::string reason;  // "unknown_cursor", "too_old" or "too_far"
    std::vector<BusEntry> entries;
  };
  Replay replay(const std::string& workspace_id, const Cursor& from, const std::optional<Cursor>& upto,
                std::size_t limit);

  // Presence across nodes: a member is online while any node holds a connection of theirs. Entries of
  // a node that vanished expire after a minute.
  void set_online(const std::string& workspace_id, const std::string& member_id, bool online);
  std::vector<std::string> online_members(const std::string& workspace_id);
  bool online_anywhere(const std::string& workspace_id, const std::string& member_id);
  // Members whose only "online" entries belonged to a node that stopped renewing them (killed, cut off)
  // are announced offline to the workspaces this node follows. Runs with each presence refresh.
  void reap_vanished_presence();

  // Drains everything committed so far (tests and shutdown).
  void drain_now();
  // Rows of the event log at or below this sequence number are in their streams.
  std::uint64_t drained_mark();

  // SharedStore
  void put(const std::string& key, const std::string& value, std::int64_t ttl_ms) override;
  std::optional<std::string> take(const std::string& key) override;
  std::optional<std::string> get(const std::string& key) override;
  void erase(const std::string& key) override;
  std::int64_t count_hit(const std::string& key, std::int64_t window_ms) override;
  void add_to_set(const std::string& key, const std::string& member, std::int64_t ttl_ms) override;
  std::vector<std::string> take_set(const std::string& key) override;

 private:
  struct Followed {
    int followers = 0;
    std::string events_from;  // last entry id seen
    std::string live_from;
  };
  RedisReply command(const std::vector<std::string>& args);
  std::optional<std::string> last_id(const std::string& key);
  void read_loop();
  void drain_loop();
  std::size_t drain_batch(RedisConnection& redis, Database& db);
  void refresh_presence(RedisConnection& redis);
  RedisConnection& drain_connection();
  std::string events_key(const std::string& workspace_id) const { return prefix_ + "events:" + workspace_id; }
  std::string live_key(const std::string& workspace_id) const { return prefix_ + "live:" + workspace_id; }
  std::string online_key(const std::string& workspace_id) const { return prefix_ + "online:" + workspace_id; }
  std::string drained_key() const { return prefix_ + "drained"; }

  BusOptions options_;
  RedisAddress address_;
  Deliver deliver_;
  std::string node_id_;
  std::string prefix_;  // "brindlow:<namespace of the database>:"
  std::string wake_key_;

  std::mutex command_mutex_;  // the connection handlers share
  std::unique_ptr<RedisConnection> command_;

  std::mutex follow_mutex_;
  std::map<std::string, Followed> followed_;
  std::map<std::string, std::map<std::string, int>> local_online_;  // workspace → member → connections

  std::mutex drain_mutex_;
  std::condition_variable drain_wake_;
  bool drain_requested_ = false;
  std::mutex drain_run_mutex_;  // one drain at a time on this node
  std::unique_ptr<RedisConnection> drain_redis_;
  std::unique_ptr<Database> drain_db_;
  std::size_t drained_since_trim_ = 0;

  std::atomic<bool> running_{true};
  std::thread reader_;
  std::thread drainer_;
};

}  // namespace brindlow::server::bus
