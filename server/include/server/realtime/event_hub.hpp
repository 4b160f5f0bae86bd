#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/realtime/cursor.hpp"

namespace brindlow::server {

class Database;
namespace bus {
class RedisBus;
struct BusOptions;
}  // namespace bus

// Who may see an event. Empty `member_ids` means every connection of the workspace.
struct EventScope {
  std::string workspace_id;
  std::string conversation_id;          // empty when the event is not about one conversation
  std::vector<std::string> member_ids;  // the members it is for (conversation participants, the reader…)
  bool open_to_subscribers = false;     // also viewers who subscribed to `conversation_id` (public channels)
  bool durable = true;                  // logged with a cursor and replayable; typing and presence are not
};

// One event, encoded once and shared read-only by every connection that sends it.
struct OutboundEvent {
  std::uint64_t seq = 0;  // 0 for events without a cursor
  std::string cursor;
  EventScope scope;
  std::string type;
  std::string text;    // JSON text frame
  std::string binary;  // Protocol Buffers frame
};

// A realtime connection's view of itself: whom it serves and what it subscribed to.
struct Viewer {
  std::string session_id;
  std::string user_id;
  std::string member_id;
  std::string workspace_id;
  bool spectator = false;
  std::set<std::string> subscriptions;
};

bool visible_to(const Viewer& viewer, const OutboundEvent& event);

// Implemented by the WebSocket and Server-Sent Events sessions. `deliver` may be called from any
// thread; the session hops onto its own strand before touching its state.
class RealtimeSink {
 public:
  virtual ~RealtimeSink() = default;
  virtual void deliver(std::shared_ptr<const OutboundEvent> event) = 0;
  // The session behind this connection ended (sign-out): close as unauthorised.
  virtual void revoke() = 0;
  // The server is stopping: say goodbye and close.
  virtual void shutdown() = 0;
  virtual const std::string& session_id() const = 0;
  virtual const std::string& member_id() const = 0;
};

// Stamps cursors, keeps the durable replay log (the `events` table) and fans events out to connections.
// With a bus (several nodes), the `events` table is the outbox the bus drains into shared streams: the
// log, replay and every live event then come from the bus, for this node's connections as for others'.
// A durable event is written in the same transaction as the change it announces and fanned out only
// after that transaction commits, in commit order; a rolled-back change announces nothing. The log
// table is thus also an outbox that a bus shared by several nodes can drain after commit.
// Fan-out runs on one strand so every connection sees events in cursor order, and it walks a copied
// list of weak pointers so a slow or closing connection never holds the lock.
class EventHub {
 public:
  EventHub(Database& db, boost::asio::any_io_executor executor, std::size_t log_capacity = 20000);
  ~EventHub();

  // Switches to the shared bus; call once, before any connection attaches.
  void connect_bus(const bus::BusOptions& options);
  // The bus, when one is connected (shared state lives there too).
  bus::RedisBus* bus() { return bus_.get(); }

  // Durable events: called inside an open Database::Transaction on this thread, the log row is written
  // in it and connections hear of it after the commit (never, on rollback); called outside one, it is
  // committed and sent at once. Events without a cursor are sent at once either way.
  std::shared_ptr<const OutboundEvent> publish(EventScope scope, nlohmann::json event);

  struct Attachment {
    std::optional<Cursor> newest;  // newest cursor in the log, if any
    std::vector<std::string> online_members;
  };
  // Registers a connection. Call on the connection's strand: live events reach it only after this
  // handler returns, so a replay written from here always precedes them.
  Attachment attach(const std::shared_ptr<RealtimeSink>& sink, const std::string& workspace_id);
  void detach(const RealtimeSink* sink, const std::string& workspace_id);

  struct Replay {
    bool ok = false;
    std::string reason;  // "unknown_cursor", "too_old" or "too_far" when not ok
    std::vector<std::shared_ptr<const OutboundEvent>> events;
  };
  // Events of the workspace after `from` up to `upto` (inclusive), or why they cannot be replayed.
  Replay replay(const std::string& workspace_id, const Cursor& from, const std::optional<Cursor>& upto,
                std::size_t limit = 5000);

  // Closes every connection of a session (sign-out, account removal).
  void revoke_session(const std::string& session_id);
  void shutdown_all();
  std::size_t connection_count() const;

 private:
  struct Attached {
    std::weak_ptr<RealtimeSink> sink;
    // Durable events up to here reached the connection through its replay (or predate it): skipped live.
    std::uint64_t floor = 0;
  };
  void fan_out(std::shared_ptr<const OutboundEvent> event);
  void trim_log(const std::string& workspace_id);
  void publish_presence(const std::string& workspace_id, const std::string& member_id, bool online);

  Database& db_;
  boost::asio::strand<boost::asio::any_io_executor> strand_;
  std::size_t log_capacity_;
  mutable std::mutex mutex_;
  std::uint64_t clock_ms_ = 0;                                 // newest time stamped, committed or not
  std::optional<Cursor> newest_;                               // newest committed event
  std::map<std::string, std::uint64_t> published_since_trim_;  // by workspace, under the database lock
  std::map<std::string, std::vector<Attached>> sinks_;         // by workspace
  std::map<std::string, std::map<std::string, int>> online_;   // workspace → member → connections
  std::unique_ptr<bus::RedisBus> bus_;
};

std::shared_ptr<OutboundEvent> encode_event(std::uint64_t seq, std::uint64_t ms, EventScope scope,
                                            const nlohmann::json& event);

}  // namespace brindlow::server
