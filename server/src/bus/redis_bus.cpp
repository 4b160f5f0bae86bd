#include "server/bus/redis_bus.hpp"

#include <algorithm>
#include <iostream>

#include "server/http/log_text.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server::bus {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::size_t kDrainBatch = 500;
// Undrained rows must stay; drained ones are kept a little while (the newest one stamps the next cursor).
constexpr std::int64_t kDrainedRowsKept = 1000;
// Each node renews its members' "online" entries every refresh; entries of a node that stopped renewing
// expire, and whichever node removes one first tells the workspace the member went offline.
constexpr std::int64_t kPresenceTtlMs = 30'000;
constexpr auto kPresenceRefresh = 10s;
// Expired entries of workspaces no node follows (nobody to tell) are dropped when read after this long.
constexpr std::int64_t kPresenceGarbageMs = 10 * 60'000;
constexpr std::size_t kLiveRetention = 1000;

// Appends one outbox row to its workspace stream and advances the drained mark, atomically. A row at or
// below the mark was appended before (by this node or another): nothing happens. An id the stream
// already passed (its mark was lost with a Redis restart) is taken as appended.
constexpr const char* kAppendScript = R"lua(
local mark = tonumber(redis.call('GET', KEYS[2]) or '0')
if mark >= tonumber(ARGV[1]) then return 0 end
local added = redis.pcall('XADD', KEYS[1], 'MAXLEN', ARGV[4], ARGV[2], 'p', ARGV[3])
redis.call('SET', KEYS[2], ARGV[1])
if type(added) == 'table' and added.err then return 0 end
return 1
)lua";

std::string payload(const EventScope& scope, const json& event) {
  return json{
      {"c", scope.conversation_id}, {"a", scope.member_ids}, {"o", scope.open_to_subscribers}, {"e", event}}
      .dump();
}

std::optional<BusEntry> decode_entry(const std::string& workspace_id, const RedisReply& entry, bool durable) {
  if (entry.elements.size() != 2) return std::nullopt;
  const auto& fields = entry.elements[1].elements;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (fields[i].str != "p") continue;
    auto p = json::parse(fields[i + 1].str, nullptr, false);
    if (p.is_discarded() || !p.is_object()) return std::nullopt;
    BusEntry out;
    if (durable) {
      auto cursor = Cursor::parse(entry.elements[0].str);
      if (!cursor) return std::nullopt;
      out.cursor = *cursor;
    }
    out.scope.workspace_id = workspace_id;
    out.scope.conversation_id = p.value("c", "");
    out.scope.member_ids = p.value("a", std::vector<std::string>{});
    out.scope.open_to_subscribers = p.value("o", false);
    out.scope.durable = durable;
    out.event = p.value("e", json::object());
    return out;
  }
  return std::nullopt;
}

bool id_after(const std::string& a, const std::string& b) {
  auto ca = Cursor::parse(a), cb = Cursor::parse(b);
  return ca && (!cb || *ca > *cb);
}

}  // namespace

// The namespace of the database this node writes to: every key on the bus starts with it, so that two
// deployments (or test runs) sharing one Redis never see each other's streams or marks. A database whose
// event log is behind the drained mark (restored from a backup) gets a new namespace, since its new
// events would otherwise count as drained already.
std::string bus_namespace(Database& db, RedisConnection& redis) {
  db.exec("INSERT INTO settings (key, value) VALUES ('bus_namespace', ?) ON CONFLICT (key) DO NOTHING",
          {random_token().substr(0, 12)});
  auto ns = db.one<std::string>("SELECT value FROM settings WHERE key = 'bus_namespace'", {},
                                [](const Row& r) { return r.text(0); });
  auto newest = db.count("SELECT COALESCE(MAX(seq), 0) FROM events");
  auto mark = redis.command({"GET", "brindlow:" + ns.value_or("") + ":drained"});
  if (!mark.is_nil() && std::stoll(mark.str) > newest) {
    std::cerr << "[bus] the event log is behind the bus (a restored database?): starting a new namespace\n";
    ns = random_token().substr(0, 12);
    db.exec("UPDATE settings SET value = ? WHERE key = 'bus_namespace'", {*ns});
  }
  return "brindlow:" + ns.value_or("") + ":";
}

RedisBus::RedisBus(BusOptions options, Deliver deliver)
    : options_(std::move(options)),
      address_(parse_redis_url(options_.url)),
      deliver_(std::move(deliver)),
      node_id_(random_token().substr(0, 16)),
      command_(std::make_unique<RedisConnection>(address_, 5s)) {
  drain_db_ = std::make_unique<Database>(options_.database_location);
  prefix_ = bus_namespace(*drain_db_, *command_);
  wake_key_ = prefix_ + "wake:" + node_id_;
  reader_ = std::thread([this] { read_loop(); });
  drainer_ = std::thread([this] { drain_loop(); });
}

RedisBus::~RedisBus() {
  running_ = false;
  {
    std::lock_guard lock(drain_mutex_);
    drain_requested_ = true;
  }
  drain_wake_.notify_all();
  try {
    command({"XADD", wake_key_, "MAXLEN", "1", "*", "w", "1"});
  } catch (const std::exception&) {
    // The reader's blocking read ends by its own timeout.
  }
  if (reader_.joinable()) reader_.join();
  if (drainer_.joinable()) drainer_.join();
  try {
    command({"DEL", wake_key_});
    std::lock_guard lock(follow_mutex_);
    for (const auto& [ws, members] : local_online_)
      for (const auto& [member, n] : members) command({"ZREM", online_key(ws), member + "|" + node_id_});
  } catch (const std::exception&) {
  }
}

RedisReply RedisBus::command(const std::vector<std::string>& args) {
  std::lock_guard lock(command_mutex_);
  if (!command_ || command_->broken()) command_ = std::make_unique<RedisConnection>(address_, 5s);
  return command_->command(args);
}

std::optional<std::string> RedisBus::last_id(const std::string& key) {
  auto r = command({"XREVRANGE", key, "+", "-", "COUNT", "1"});
  if (r.elements.empty() || r.elements[0].elements.empty()) return std::nullopt;
  return r.elements[0].elements[0].str;
}

void RedisBus::committed() {
  {
    std::lock_guard lock(drain_mutex_);
    drain_requested_ = true;
  }
  drain_wake_.notify_one();
}

void RedisBus::publish_live(const EventScope& scope, const json& event) {
  command({"XADD", live_key(scope.workspace_id), "MAXLEN", "~", std::to_string(kLiveRetention), "*", "p",
           payload(scope, event)});
}

std::optional<Cursor> RedisBus::follow(const std::string& workspace_id) {
  std::lock_guard lock(follow_mutex_);
  auto newest = last_id(events_key(workspace_id));
  auto& f = followed_[workspace_id];
  if (f.followers++ == 0) {
    f.events_from = newest.value_or("0-0");
    f.live_from = last_id(live_key(workspace_id)).value_or("0-0");
    // Ends the reader's blocking read so that it starts following this workspace at once.
    command({"XADD", wake_key_, "MAXLEN", "1", "*", "w", "1"});
  }
  // An empty log still has a position: 0-0, from which a resume replays everything that comes.
  if (!newest) return Cursor{};
  return Cursor::parse(*newest);
}

void RedisBus::unfollow(const std::string& workspace_id) {
  std::lock_guard lock(follow_mutex_);
  auto it = followed_.find(workspace_id);
  if (it != followed_.end() && --it->second.followers <= 0) followed_.erase(it);
}

void RedisBus::read_loop() {
  std::unique_ptr<RedisConnection> redis;
  std::string wake_from = "0-0";
  bool reported = false;
  while (running_) {
    try {
      if (!redis || redis->broken()) redis = std::make_unique<RedisConnection>(address_, 10s);
      std::vector<std::string> keys{wake_key_}, ids{wake_from};
      {
        std::lock_guard lock(follow_mutex_);
        for (const auto& [ws, f] : followed_) {
          keys.push_back(events_key(ws));
          ids.push_back(f.events_from);
          keys.push_back(live_key(ws));
          ids.push_back(f.live_from);
        }
      }
      std::vector<std::string> args{"XREAD", "COUNT", "1000", "BLOCK", "2000", "STREAMS"};
      args.insert(args.end(), keys.begin(), keys.end());
      args.insert(args.end(), ids.begin(), ids.end());
      auto reply = redis->command(args);
      reported = false;
      for (const auto& stream : reply.elements) {
        if (stream.elements.size() != 2 || stream.elements[1].elements.empty()) continue;
        const auto& key = stream.elements[0].str;
        const auto& entries = stream.elements[1].elements;
        const auto& last = entries.back().elements.empty() ? std::string() : entries.back().elements[0].str;
        if (key == wake_key_) {
          wake_from = last;
          continue;
        }
        bool durable = key.rfind(prefix_ + "events:", 0) == 0;
        auto ws = key.substr(prefix_.size() + (durable ? 7 : 5));
        std::vector<const RedisReply*> fresh;
        {
          // Only what lies past the workspace's position: it may have been dropped, or dropped and
          // followed again from a newer entry, while the read was out.
          std::lock_guard lock(follow_mutex_);
          auto it = followed_.find(ws);
          if (it == followed_.end()) continue;
          auto& from = durable ? it->second.events_from : it->second.live_from;
          for (const auto& entry : entries)
            if (!entry.elements.empty() && id_after(entry.elements[0].str, from)) fresh.push_back(&entry);
          if (id_after(last, from)) from = last;
        }
        for (const auto* entry : fresh)
          if (auto decoded = decode_entry(ws, *entry, durable)) deliver_(std::move(*decoded));
      }
    } catch (const std::exception& e) {
      if (!reported)
        std::cerr << "[bus] reading the streams failed, retrying: " << log_safe(e.what()) << '\n';
      reported = true;
      redis.reset();
      std::this_thread::sleep_for(200ms);
    }
  }
}

void RedisBus::drain_loop() {
  auto next_refresh = std::chrono::steady_clock::now();
  bool reported = false;
  while (running_) {
    {
      std::unique_lock lock(drain_mutex_);
      drain_wake_.wait_for(lock, options_.sweep, [&] { return drain_requested_ || !running_; });
      drain_requested_ = false;
    }
    try {
      drain_now();
      if (std::chrono::steady_clock::now() >= next_refresh) {
        std::lock_guard lock(drain_run_mutex_);
        refresh_presence(drain_connection());
        reap_vanished_presence();
        next_refresh = std::chrono::steady_clock::now() + kPresenceRefresh;
      }
      if (reported) std::cerr << "[bus] draining the event log again\n";
      reported = false;
    } catch (const std::exception& e) {
      if (!reported)
        std::cerr << "[bus] draining the event log failed, retrying: " << log_safe(e.what()) << '\n';
      reported = true;
      std::lock_guard lock(drain_run_mutex_);
      drain_redis_.reset();
      drain_db_.reset();
    }
  }
}

RedisConnection& RedisBus::drain_connection() {
  if (!drain_redis_ || drain_redis_->broken()) drain_redis_ = std::make_unique<RedisConnection>(address_, 5s);
  return *drain_redis_;
}

void RedisBus::drain_now() {
  std::lock_guard lock(drain_run_mutex_);
  auto& redis = drain_connection();
  if (!drain_db_) drain_db_ = std::make_unique<Database>(options_.database_location);
  while (drain_batch(redis, *drain_db_) == kDrainBatch) {
  }
}

std::uint64_t RedisBus::drained_mark() {
  auto r = command({"GET", drained_key()});
  return r.is_nil() ? 0 : std::stoull(r.str);
}

std::size_t RedisBus::drain_batch(RedisConnection& redis, Database& db) {
  auto mark_reply = redis.command({"GET", drained_key()});
  std::int64_t mark = mark_reply.is_nil() ? 0 : std::stoll(mark_reply.str);
  std::vector<std::vector<std::string>> appends;
  auto retention = std::to_string(options_.retention);
  db.query(
      "SELECT seq, ms, workspace_id, conversation_id, audience_json, open_to_subscribers, event_json "
      "FROM events WHERE seq > ? ORDER BY seq LIMIT ?",
      {mark, static_cast<std::int64_t>(kDrainBatch)}, [&](const Row& r) {
        EventScope scope;
        scope.conversation_id = r.opt_text(3).value_or("");
        scope.member_ids = json::parse(r.text(4)).get<std::vector<std::string>>();
        scope.open_to_subscribers = r.boolean(5);
        auto seq = r.integer(0);
        Cursor id{static_cast<std::uint64_t>(r.integer(1)), static_cast<std::uint64_t>(seq)};
        appends.push_back({"EVAL", kAppendScript, "2", events_key(r.text(2)), drained_key(),
                           std::to_string(seq), id.text(), payload(scope, json::parse(r.text(6))),
                           retention});
        mark = seq;
      });
  if (appends.empty()) return 0;
  for (const auto& reply : redis.pipeline(appends))
    if (reply.is_error()) throw RedisError("appending to a stream failed: " + reply.str);
  // Drained rows are no longer needed here: the streams hold them now.
  drained_since_trim_ += appends.size();
  if (drained_since_trim_ >= kDrainBatch) {
    drained_since_trim_ = 0;
    db.exec("DELETE FROM events WHERE seq <= ?", {mark - kDrainedRowsKept});
  }
  return appends.size();
}

RedisBus::Replay RedisBus::replay(const std::string& workspace_id, const Cursor& from,
                                  const std::optional<Cursor>& upto, std::size_t limit) {
  Replay out;
  bool empty = !upto || *upto == Cursor{};
  if (empty || from > *upto) {
    // A cursor of 0-0 on an empty log is simply "nothing yet".
    out.ok = empty && from == Cursor{};
    if (!out.ok) out.reason = "unknown_cursor";
    return out;
  }
  auto key = events_key(workspace_id);
  auto info = command({"XINFO", "STREAM", key});
  std::int64_t length = 0, added = 0;
  std::optional<Cursor> first;
  for (std::size_t i = 0; i + 1 < info.elements.size(); i += 2) {
    const auto& name = info.elements[i].str;
    const auto& value = info.elements[i + 1];
    if (name == "length") length = value.integer;
    if (name == "entries-added") added = value.integer;
    if (name == "first-entry" && !value.elements.empty()) first = Cursor::parse(value.elements[0].str);
  }
  if (from == Cursor{}) {
    if (added > length) {
      out.reason = "too_old";
      return out;
    }
  } else if (!first || from < *first) {
    out.reason = "too_old";
    return out;
  } else if (command({"XRANGE", key, from.text(), from.text()}).elements.empty()) {
    out.reason = "unknown_cursor";
    return out;
  }
  auto range = command({"XRANGE", key, "(" + from.text(), upto->text(), "COUNT", std::to_string(limit + 1)});
  if (range.elements.size() > limit) {
    out.reason = "too_far";
    return out;
  }
  for (const auto& entry : range.elements)
    if (auto decoded = decode_entry(workspace_id, entry, true)) out.entries.push_back(std::move(*decoded));
  out.ok = true;
  return out;
}

void RedisBus::set_online(const std::string& workspace_id, const std::string& member_id, bool online) {
  std::lock_guard lock(follow_mutex_);
  if (online) {
    ++local_online_[workspace_id][member_id];
  } else {
    auto& members = local_online_[workspace_id];
    if (--members[member_id] <= 0) members.erase(member_id);
    if (members.empty()) local_online_.erase(workspace_id);
  }
  auto entry = member_id + "|" + node_id_;
  if (online)
    command({"ZADD", online_key(workspace_id), std::to_string(now_ms() + kPresenceTtlMs), entry});
  else
    command({"ZREM", online_key(workspace_id), entry});
}

void RedisBus::refresh_presence(RedisConnection& redis) {
  std::vector<std::pair<std::string, std::string>> readded;  // workspace, member
  {
    // Held through the pipeline: a member leaving meanwhile (set_online) cannot be renewed after its
    // entry was removed.
    std::lock_guard lock(follow_mutex_);
    std::vector<std::vector<std::string>> commands;
    std::vector<std::pair<std::string, std::string>> renewed;
    auto until = std::to_string(now_ms() + kPresenceTtlMs);
    for (const auto& [ws, members] : local_online_)
      for (const auto& [member, n] : members) {
        commands.push_back({"ZADD", online_key(ws), until, member + "|" + node_id_});
        renewed.emplace_back(ws, member);
      }
    if (commands.empty()) return;
    auto replies = redis.pipeline(commands);
    for (std::size_t i = 0; i < replies.size() && i < renewed.size(); ++i)
      if (replies[i].integer == 1) readded.push_back(renewed[i]);
  }
  // An entry that had to be added again was reaped while this node could not renew it (Redis or this
  // node stalled), and the workspace was told the member left: tell it they are back.
  for (const auto& [ws, member] : readded)
    publish_live(EventScope{ws, "", {}, false, false},
                 json{{"type", "presence.update"}, {"memberId", member}, {"status", "online"}});
}

void RedisBus::reap_vanished_presence() {
  std::vector<std::string> workspaces;
  {
    std::lock_guard lock(follow_mutex_);
    for (const auto& [ws, f] : followed_) workspaces.push_back(ws);
  }
  for (const auto& ws : workspaces) {
    auto expired = command({"ZRANGEBYSCORE", online_key(ws), "-inf", "(" + std::to_string(now_ms())});
    for (const auto& e : expired.elements) {
      // Only the node whose ZREM removed the entry speaks, so the notice goes out once.
      if (command({"ZREM", online_key(ws), e.str}).integer != 1) continue;
      auto member = e.str.substr(0, e.str.rfind('|'));
      if (online_anywhere(ws, member)) continue;
      publish_live(EventScope{ws, "", {}, false, false},
                   json{{"type", "presence.update"}, {"memberId", member}, {"status", "offline"}});
    }
  }
}

std::vector<std::string> RedisBus::online_members(const std::string& workspace_id) {
  // Recently expired entries stay for the reaper, which announces them offline.
  auto now = now_ms();
  command(
      {"ZREMRANGEBYSCORE", online_key(workspace_id), "-inf", "(" + std::to_string(now - kPresenceGarbageMs)});
  auto r = command({"ZRANGEBYSCORE", online_key(workspace_id), std::to_string(now), "+inf"});
  std::vector<std::string> out;
  for (const auto& e : r.elements) {
    auto bar = e.str.rfind('|');
    auto member = e.str.substr(0, bar);
    if (std::find(out.begin(), out.end(), member) == out.end()) out.push_back(member);
  }
  return out;
}

bool RedisBus::online_anywhere(const std::string& workspace_id, const std::string& member_id) {
  auto members = online_members(workspace_id);
  return std::find(members.begin(), members.end(), member_id) != members.end();
}

// ---- SharedStore

void RedisBus::put(const std::string& key, const std::string& value, std::int64_t ttl_ms) {
  command({"SET", prefix_ + key, value, "PX", std::to_string(std::max<std::int64_t>(ttl_ms, 1))});
}

std::optional<std::string> RedisBus::take(const std::string& key) {
  auto r = command({"GETDEL", prefix_ + key});
  if (r.is_nil()) return std::nullopt;
  return r.str;
}

std::optional<std::string> RedisBus::get(const std::string& key) {
  auto r = command({"GET", prefix_ + key});
  if (r.is_nil()) return std::nullopt;
  return r.str;
}

void RedisBus::erase(const std::string& key) {
  command({"DEL", prefix_ + key});
}

std::int64_t RedisBus::count_hit(const std::string& key, std::int64_t window_ms) {
  std::lock_guard lock(command_mutex_);
  if (!command_ || command_->broken()) command_ = std::make_unique<RedisConnection>(address_, 5s);
  // The window starts with the key's first hit and ends with the key.
  auto k = prefix_ + key;
  auto replies = command_->pipeline({{"INCR", k}, {"PEXPIRE", k, std::to_string(window_ms), "NX"}});
  if (replies[0].is_error()) throw RedisError("counting failed: " + replies[0].str);
  return replies[0].integer;
}

void RedisBus::add_to_set(const std::string& key, const std::string& member, std::int64_t ttl_ms) {
  std::lock_guard lock(command_mutex_);
  if (!command_ || command_->broken()) command_ = std::make_unique<RedisConnection>(address_, 5s);
  auto ttl = std::to_string(ttl_ms);
  // The set lives as long as its longest-lived member.
  auto k = prefix_ + key;
  command_->pipeline({{"SADD", k, member}, {"PEXPIRE", k, ttl, "NX"}, {"PEXPIRE", k, ttl, "GT"}});
}

std::vector<std::string> RedisBus::take_set(const std::string& key) {
  std::lock_guard lock(command_mutex_);
  if (!command_ || command_->broken()) command_ = std::make_unique<RedisConnection>(address_, 5s);
  auto k = prefix_ + key;
  auto replies = command_->pipeline({{"SMEMBERS", k}, {"DEL", k}});
  std::vector<std::string> out;
  for (const auto& e : replies[0].elements) out.push_back(e.str);
  return out;
}

}  // namespace brindlow::server::bus
