#include "server/realtime/event_hub.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <iostream>

#include "server/bus/redis_bus.hpp"
#include "server/db/database.hpp"
#include "server/http/log_text.hpp"
#include "server/realtime/frame_codec.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

using nlohmann::json;

bool visible_to(const Viewer& viewer, const OutboundEvent& event) {
  if (event.scope.workspace_id != viewer.workspace_id) return false;
  const auto& ids = event.scope.member_ids;
  if (ids.empty()) return true;
  if (!viewer.member_id.empty() && std::find(ids.begin(), ids.end(), viewer.member_id) != ids.end())
    return true;
  return event.scope.open_to_subscribers && !event.scope.conversation_id.empty() &&
         viewer.subscriptions.contains(event.scope.conversation_id);
}

std::shared_ptr<OutboundEvent> encode_event(std::uint64_t seq, std::uint64_t ms, EventScope scope,
                                            const json& event) {
  auto out = std::make_shared<OutboundEvent>();
  out->seq = seq;
  if (seq != 0) out->cursor = Cursor{ms, seq}.text();
  out->scope = std::move(scope);
  out->type = event.value("type", "");
  out->text = encode_text_frame(event, out->cursor);
  out->binary = encode_binary_frame(event, out->cursor);
  return out;
}

EventHub::EventHub(Database& db, boost::asio::any_io_executor executor, std::size_t log_capacity)
    : db_(db), strand_(boost::asio::make_strand(executor)), log_capacity_(log_capacity) {
  db_.query("SELECT seq, ms FROM events ORDER BY seq DESC LIMIT 1", {}, [&](const Row& r) {
    newest_ = Cursor{static_cast<std::uint64_t>(r.integer(1)), static_cast<std::uint64_t>(r.integer(0))};
    clock_ms_ = newest_->ms;
  });
}

EventHub::~EventHub() = default;

void EventHub::connect_bus(const bus::BusOptions& options) {
  bus_ = std::make_unique<bus::RedisBus>(options, [this](bus::BusEntry entry) {
    auto encoded = encode_event(entry.cursor.seq, entry.cursor.ms, std::move(entry.scope), entry.event);
    boost::asio::post(strand_, [this, encoded] { fan_out(encoded); });
  });
}

std::shared_ptr<const OutboundEvent> EventHub::publish(EventScope scope, json event) {
  if (!scope.durable && bus_) {
    // Every node's connections hear it through the bus, this node's included.
    bus_->publish_live(scope, event);
    return encode_event(0, 0, std::move(scope), event);
  }
  if (!scope.durable) {
    // Typing and presence have no cursor and no log row: they leave at once, whatever the caller holds.
    auto encoded = encode_event(0, 0, std::move(scope), event);
    boost::asio::post(strand_, [this, encoded] { fan_out(encoded); });
    return encoded;
  }
  // The log row joins the caller's open transaction (or gets its own), so a change and the event that
  // announces it are stored together or not at all. Connections hear of it only once it is committed:
  // the after-commit action runs under the database lock, so events leave in commit order, which is
  // also cursor order.
  auto tx = db_.transaction();
  std::uint64_t ms;
  if (bus_) {
    // Several nodes stamp cursors: under the writers' lock, never below the newest one logged, so that
    // stream ids grow with the sequence whatever each node's clock says.
    auto newest_ms = db_.one<std::int64_t>("SELECT ms FROM events ORDER BY seq DESC LIMIT 1", {},
                                           [](const Row& r) { return r.integer(0); });
    ms = std::max<std::uint64_t>(static_cast<std::uint64_t>(now_ms()),
                                 static_cast<std::uint64_t>(newest_ms.value_or(0)));
  } else {
    std::lock_guard lock(mutex_);
    // Cursors must grow even if the wall clock steps back.
    ms = std::max<std::uint64_t>(static_cast<std::uint64_t>(now_ms()), clock_ms_);
    clock_ms_ = ms;
  }
  auto seq = static_cast<std::uint64_t>(
      db_.one<std::int64_t>("INSERT INTO events (ms, workspace_id, conversation_id, audience_json, "
                            "open_to_subscribers, event_json) VALUES (?, ?, ?, ?, ?, ?) RETURNING seq",
                            {static_cast<std::int64_t>(ms), scope.workspace_id, scope.conversation_id,
                             json(scope.member_ids).dump(),
                             static_cast<std::int64_t>(scope.open_to_subscribers), event.dump()},
                            [](const Row& r) { return r.integer(0); })
          .value_or(0));
  std::shared_ptr<const OutboundEvent> encoded = encode_event(seq, ms, std::move(scope), event);
  if (bus_) {
    // The bus drains the committed row into the workspace's stream; connections hear it from there.
    db_.after_commit([this] { bus_->committed(); });
    tx.commit();
    return encoded;
  }
  db_.after_commit([this, encoded, ms, seq] {
    {
      std::lock_guard lock(mutex_);
      newest_ = Cursor{ms, seq};
    }
    boost::asio::post(strand_, [this, encoded] { fan_out(encoded); });
  });
  if (auto& since = published_since_trim_[encoded->scope.workspace_id]; ++since >= 500) {
    since = 0;
    trim_log(encoded->scope.workspace_id);
  }
  tx.commit();
  return encoded;
}

void EventHub::fan_out(std::shared_ptr<const OutboundEvent> event) {
  std::vector<std::weak_ptr<RealtimeSink>> targets;
  {
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(event->scope.workspace_id);
    if (it == sinks_.end()) return;
    targets.reserve(it->second.size());
    for (const auto& a : it->second)
      if (event->seq == 0 || event->seq > a.floor) targets.push_back(a.sink);
  }
  for (auto& weak : targets)
    if (auto sink = weak.lock()) sink->deliver(event);
}

EventHub::Attachment EventHub::attach(const std::shared_ptr<RealtimeSink>& sink,
                                      const std::string& workspace_id) {
  Attachment out;
  bool first_connection = false;
  if (bus_) {
    // Rows a node committed just before it died may not be in their stream yet: bring them in first, so
    // that a resume's replay holds everything committed before this connection came.
    try {
      bus_->drain_now();
    } catch (const std::exception& e) {
      std::cerr << "[bus] draining before a resume failed: " << e.what() << '\n';
    }
  }
  {
    std::lock_guard lock(mutex_);
    auto& list = sinks_[workspace_id];
    std::erase_if(list, [](const auto& a) { return a.sink.expired(); });
    // Under the lock no event is being handed out: everything up to `newest` is the replay's to send,
    // everything after it reaches this connection live, once.
    out.newest = bus_ ? bus_->follow(workspace_id) : newest_;
    list.push_back(Attached{sink, out.newest ? out.newest->seq : 0});
    if (!sink->member_id().empty()) first_connection = ++online_[workspace_id][sink->member_id()] == 1;
    if (!bus_)
      for (const auto& [member, count] : online_[workspace_id])
        if (count > 0) out.online_members.push_back(member);
  }
  if (bus_) {
    if (first_connection) bus_->set_online(workspace_id, sink->member_id(), true);
    out.online_members = bus_->online_members(workspace_id);
  }
  if (first_connection) publish_presence(workspace_id, sink->member_id(), true);
  return out;
}

void EventHub::publish_presence(const std::string& workspace_id, const std::string& member_id, bool online) {
  publish(
      EventScope{workspace_id, "", {}, false, false},
      json{{"type", "presence.update"}, {"memberId", member_id}, {"status", online ? "online" : "offline"}});
}

void EventHub::detach(const RealtimeSink* sink, const std::string& workspace_id) {
  std::string went_offline;
  bool was_attached = false;
  {
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(workspace_id);
    if (it != sinks_.end())
      std::erase_if(it->second, [&](const auto& a) {
        auto s = a.sink.lock();
        bool mine = s.get() == sink;
        was_attached = was_attached || mine;
        return !s || mine;
      });
    const auto& member = sink->member_id();
    if (!member.empty()) {
      auto& counts = online_[workspace_id];
      if (auto c = counts.find(member); c != counts.end() && --c->second <= 0) {
        counts.erase(c);
        went_offline = member;
      }
    }
  }
  if (bus_) {
    if (was_attached) bus_->unfollow(workspace_id);
    if (went_offline.empty()) return;
    bus_->set_online(workspace_id, went_offline, false);
    // Still connected through another node: nobody needs to hear anything.
    if (bus_->online_anywhere(workspace_id, went_offline)) return;
  }
  if (!went_offline.empty()) publish_presence(workspace_id, went_offline, false);
}

EventHub::Replay EventHub::replay(const std::string& workspace_id, const Cursor& from,
                                  const std::optional<Cursor>& upto, std::size_t limit) {
  Replay out;
  if (bus_) {
    bus::RedisBus::Replay r;
    try {
      r = bus_->replay(workspace_id, from, upto, limit);
    } catch (const std::exception& e) {
      // The stream cannot be read (lost with its Redis, or Redis unreachable): the client starts over
      // rather than miss anything.
      std::cerr << "[bus] replay failed: " << log_safe(e.what()) << '\n';
      out.reason = "too_old";
      return out;
    }
    out.ok = r.ok;
    out.reason = r.reason;
    for (auto& e : r.entries)
      out.events.push_back(encode_event(e.cursor.seq, e.cursor.ms, std::move(e.scope), e.event));
    return out;
  }
  if (!upto || from.seq > upto->seq) {
    out.reason = "unknown_cursor";
    // A cursor of 0-0 on an empty log is simply "nothing yet".
    out.ok = !upto && from.seq == 0;
    if (out.ok) out.reason.clear();
    return out;
  }
  if (from.seq != 0) {
    auto ms =
        db_.one<std::int64_t>("SELECT ms FROM events WHERE seq = ?", {static_cast<std::int64_t>(from.seq)},
                              [](const Row& r) { return r.integer(0); });
    if (!ms) {
      auto oldest =
          db_.count("SELECT COALESCE(MIN(seq), 0) FROM events WHERE workspace_id = ?", {workspace_id});
      out.reason = static_cast<std::uint64_t>(oldest) > from.seq ? "too_old" : "unknown_cursor";
      return out;
    }
    if (static_cast<std::uint64_t>(*ms) != from.ms) {
      out.reason = "unknown_cursor";
      return out;
    }
  } else if (db_.count("SELECT COALESCE(MIN(seq), 0) FROM events") > 1) {
    out.reason = "too_old";
    return out;
  }
  auto pending =
      db_.count("SELECT COUNT(*) FROM events WHERE workspace_id = ? AND seq > ? AND seq <= ?",
                {workspace_id, static_cast<std::int64_t>(from.seq), static_cast<std::int64_t>(upto->seq)});
  if (static_cast<std::size_t>(pending) > limit) {
    out.reason = "too_far";
    return out;
  }
  db_.query(
      "SELECT seq, ms, conversation_id, audience_json, open_to_subscribers, event_json FROM events "
      "WHERE workspace_id = ? AND seq > ? AND seq <= ? ORDER BY seq",
      {workspace_id, static_cast<std::int64_t>(from.seq), static_cast<std::int64_t>(upto->seq)},
      [&](const Row& r) {
        EventScope scope;
        scope.workspace_id = workspace_id;
        scope.conversation_id = r.text(2);
        scope.member_ids = json::parse(r.text(3)).get<std::vector<std::string>>();
        scope.open_to_subscribers = r.boolean(4);
        out.events.push_back(encode_event(static_cast<std::uint64_t>(r.integer(0)),
                                          static_cast<std::uint64_t>(r.integer(1)), std::move(scope),
                                          json::parse(r.text(5))));
      });
  out.ok = true;
  return out;
}

void EventHub::trim_log(const std::string& workspace_id) {
  // Keeps the newest `log_capacity_` events of each workspace, so one busy team cannot push another's
  // out; older cursors then answer "too_old" and resynchronise.
  db_.exec(
      "DELETE FROM events WHERE workspace_id = ? AND seq <= (SELECT seq FROM events WHERE workspace_id = ? "
      "ORDER BY seq DESC LIMIT 1 OFFSET ?)",
      {workspace_id, workspace_id, static_cast<std::int64_t>(log_capacity_)});
}

void EventHub::revoke_session(const std::string& session_id) {
  std::vector<std::shared_ptr<RealtimeSink>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto& [ws, list] : sinks_)
      for (auto& a : list)
        if (auto s = a.sink.lock(); s && s->session_id() == session_id) targets.push_back(s);
  }
  for (auto& s : targets) s->revoke();
}

void EventHub::shutdown_all() {
  std::vector<std::shared_ptr<RealtimeSink>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto& [ws, list] : sinks_)
      for (auto& a : list)
        if (auto s = a.sink.lock()) targets.push_back(s);
  }
  for (auto& s : targets) s->shutdown();
}

std::size_t EventHub::connection_count() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [ws, list] : sinks_)
    for (const auto& a : list) n += a.sink.expired() ? 0 : 1;
  return n;
}

}  // namespace brindlow::server
