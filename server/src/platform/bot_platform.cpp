/*
 * Keeps users' bot workspaces, their bots and a prepaid wallet in the database, and works out
 * sizes and prices. Whether a workspace is running is mostly not stored: run_state_at derives it
 * from the stored state, its start time, the last use and the clock, so no timer has to update
 * rows. wake records a use and begins a new start when the derived state is stopped. Names are
 * stored next to a lower-case key, which the name checks compare. Size checks, name checks and
 * charges are separate calls that the create methods do not make themselves.
 */
#include "server/platform/bot_platform.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// Hourly prices of one unit of each resource.
constexpr std::int64_t kMicrosPerCoreHour = 8000;
constexpr std::int64_t kMicrosPerGbMemoryHour = 4000;
constexpr std::int64_t kMicrosPerGbDiskHour = 100;
constexpr std::int64_t kMicrosPerSlotHour = 300;

template <class List>
bool listed(const List& list, std::int64_t value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

constexpr const char* kBotWorkspaceColumns =
    "id, owner_user_id, name, plan, vcpu, mem_mb, disk_gb, slots, run_mode, idle_minutes, state, "
    "state_since, "
    "last_used_at, created_at";

// Reads by position, so the indexes must follow the order of kBotWorkspaceColumns. A column added
// in the middle there shifts every index after it here.
BotWorkspace read_bot_workspace(const Row& r) {
  return BotWorkspace{r.text(0),
                      r.text(1),
                      r.text(2),
                      r.text(3),
                      WorkspaceSpec{r.integer(4), r.integer(5), r.integer(6), r.integer(7)},
                      r.text(8),
                      r.integer(9),
                      r.text(10),
                      r.integer(11),
                      r.integer(12),
                      r.integer(13)};
}

constexpr const char* kBotColumns =
    "id, workspace_id, owner_user_id, name, model, mascot_variant, created_at";

// Tied by position to kBotColumns in the same way; mascot_variant is the one column read as
// optional.
PlatformBot read_bot(const Row& r) {
  return PlatformBot{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.opt_text(5), r.integer(6)};
}

// Bots get a mascot colour in turn, so a workspace's list tells them apart at a glance.
constexpr const char* kMascots[] = {"original", "blue", "green", "pink", "purple", "black"};

// Creation time, kept strictly increasing per owner: lists read in creation order, and two rows made in
// the same millisecond must not swap places.
std::int64_t creation_time(Database& db, const char* table, const std::string& owner_user_id) {
  // An owner without rows gives 0, so the clock wins. If the newest row has 1000 and the clock
  // says 1000 or 990, the result is 1001. The table name is spliced into the SQL because a
  // placeholder cannot stand for one, so it must be a constant from the code.
  auto last =
      db.count(std::string("SELECT COALESCE(MAX(created_at), 0) FROM ") + table + " WHERE owner_user_id = ?",
               {owner_user_id});
  return std::max(now_ms(), last + 1);
}

}  // namespace

std::string name_key(const std::string& name) {
  std::string out = name;
  // Works byte by byte, so multi-byte characters are not folded as characters. The cast is needed
  // because tolower is undefined for negative char values.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::int64_t largest_slots(std::int64_t mem_mb) {
  // The division comes first on purpose: only whole memory steps earn slots, so two and a half
  // steps count as two. The result is capped at kSlotsMax.
  return std::min(kSlotsMax, mem_mb / kMemPerSlotStep * kSlotsPerMemStep);
}

bool valid_size(const WorkspaceSpec& size) {
  // CPU and memory must equal a listed tier, while disk may be any whole number of steps above the
  // minimum. The slot limit depends on memory, so a smaller memory tier can make an unchanged slot
  // count invalid.
  return listed(kVcpuTiers, size.vcpu) && listed(kMemTiersMb, size.mem_mb) && size.disk_gb >= kDiskMinGb &&
         size.disk_gb <= kDiskMaxGb && (size.disk_gb - kDiskMinGb) % kDiskStepGb == 0 &&
         size.slots >= kSlotsMin && size.slots <= largest_slots(size.mem_mb);
}

std::int64_t hour_micros(const WorkspaceSpec& size) {
  // For example 2 cores, 4096 MB, 20 GB of disk and 10 slots cost 16000 + 16000 + 2000 + 3000 =
  // 37000 micros an hour. Memory is billed in whole units of 1024 MB.
  return size.vcpu * kMicrosPerCoreHour + size.mem_mb / 1024 * kMicrosPerGbMemoryHour +
         size.disk_gb * kMicrosPerGbDiskHour + size.slots * kMicrosPerSlotHour;
}

// Names match exactly, case included. An unknown model gives no price rather than a price of zero,
// so the caller has to handle the empty result.
std::optional<std::int64_t> turn_micros(const std::string& model) {
  if (model == "flow") return 2000;
  if (model == "logic") return 10000;
  if (model == "architect") return 50000;
  return std::nullopt;
}

// Built from the same constants that valid_size checks, so the choices offered and the choices
// accepted change together. The "per" entry carries the rule of largest_slots: that many slots for
// each memory step.
json workspace_options_json() {
  auto size = [](const WorkspaceSpec& s) {
    return json{{"vcpu", s.vcpu}, {"memMb", s.mem_mb}, {"diskGb", s.disk_gb}, {"slots", s.slots}};
  };
  return {{"tiers",
           {{"vcpu", kVcpuTiers},
            {"memMb", kMemTiersMb},
            {"diskGb", {{"min", kDiskMinGb}, {"max", kDiskMaxGb}, {"step", kDiskStepGb}}},
            {"slots",
             {{"min", kSlotsMin},
              {"max", kSlotsMax},
              {"per", {{"memMb", kMemPerSlotStep}, {"slots", kSlotsPerMemStep}}}}}}},
          {"lowest", size(kLowestSize)},
          {"botModels", kBotModels}};
}

// With state_since 0, a start of 5000 ms and 30 idle minutes, a "starting" row reads as starting
// until 5000, running from 5000 and stopped from 1805000, if it is not used in between. The stored
// row stays "starting" throughout.
std::string run_state_at(const BotWorkspace& w, std::int64_t now, std::int64_t start_ms) {
  std::int64_t running_since = w.state_since;
  if (w.state == "starting") {
    if (now < w.state_since + start_ms) return "starting";
    running_since = w.state_since + start_ms;
  } else if (w.state != "running") {
    // Any other stored state is returned as it is, whatever the run mode.
    return w.state;
  }
  if (w.run_mode == "always_on") return "running";
  // Idle time counts from the later of the two. A wake sets last_used_at before the start is over,
  // and the start itself must not use up idle minutes.
  auto idle_from = std::max(running_since, w.last_used_at);
  return now - idle_from >= w.idle_minutes * 60 * 1000 ? "stopped" : "running";
}

std::string BotPlatform::run_state(const BotWorkspace& w) const {
  return run_state_at(w, now_ms(), start_ms_);
}

// Creates the wallet on first use. The starting amount is also written as a credit entry in the
// same transaction, so the entries add up to the balance from the beginning.
std::int64_t BotPlatform::balance(const std::string& user_id) {
  auto tx = db_.transaction();
  if (auto stored = db_.one<std::int64_t>("SELECT balance_micros FROM wallets WHERE user_id = ?", {user_id},
                                          [](const Row& r) { return r.integer(0); })) {
    return *stored;
  }
  db_.exec("INSERT INTO wallets (user_id, balance_micros) VALUES (?, ?)", {user_id, wallet_start_micros_});
  db_.exec(
      "INSERT INTO wallet_entries (id, user_id, micros, kind, ref, at) VALUES (?, ?, ?, 'credit', NULL, ?)",
      {random_id("we_"), user_id, wallet_start_micros_, now_ms()});
  tx.commit();
  return wallet_start_micros_;
}

bool BotPlatform::charge(const std::string& user_id, std::int64_t micros, const std::string& kind,
                         const std::string& ref) {
  auto tx = db_.transaction();
  // Called for its side effect: the wallet row must exist, or the update below would match nothing
  // for a new user and look like a lack of funds.
  balance(user_id);
  // Test and subtraction are one statement, so the balance cannot change between them. From 5000,
  // a charge of 2000 leaves 3000 and logs -2000; a charge of 10000 then matches no row and returns
  // false without an entry.
  if (db_.exec(
          "UPDATE wallets SET balance_micros = balance_micros - ? WHERE user_id = ? AND balance_micros >= ?",
          {micros, user_id, micros}) == 0)
    return false;
  db_.exec("INSERT INTO wallet_entries (id, user_id, micros, kind, ref, at) VALUES (?, ?, ?, ?, ?, ?)",
           {random_id("we_"), user_id, -micros, kind, ref, now_ms()});
  tx.commit();
  return true;
}

std::vector<BotWorkspace> BotPlatform::workspaces(const std::string& owner_user_id) {
  std::vector<BotWorkspace> out;
  db_.query(std::string("SELECT ") + kBotWorkspaceColumns +
                " FROM platform_workspaces WHERE owner_user_id = ? ORDER BY created_at, id",
            {owner_user_id}, [&](const Row& r) { out.push_back(read_bot_workspace(r)); });
  return out;
}

std::optional<BotWorkspace> BotPlatform::workspace(const std::string& id) {
  return db_.one<BotWorkspace>(
      std::string("SELECT ") + kBotWorkspaceColumns + " FROM platform_workspaces WHERE id = ?", {id},
      read_bot_workspace);
}

// Compares name keys, so "Team" and "team" clash. except_id leaves out the workspace being
// renamed, which may thus change only the case of its own name.
bool BotPlatform::name_taken(const std::string& owner_user_id, const std::string& name,
                             const std::string& except_id) {
  return db_.count(
             "SELECT COUNT(*) FROM platform_workspaces WHERE owner_user_id = ? AND name_key = ? AND id <> ?",
             {owner_user_id, name_key(name), except_id}) > 0;
}

BotWorkspace BotPlatform::create_workspace(const std::string& owner_user_id, const std::string& name,
                                           const WorkspaceSpec& size, const std::string& run_mode) {
  // One timestamp serves as creation, state and last-use time. It can run slightly ahead of the
  // clock when the owner creates several workspaces at once.
  auto now = creation_time(db_, "platform_workspaces", owner_user_id);
  BotWorkspace w{random_id("bw_"), owner_user_id, name, "active", size, run_mode, 30,
                 "starting",       now,           now,  now};
  db_.exec(
      "INSERT INTO platform_workspaces (id, owner_user_id, name, name_key, plan, vcpu, mem_mb, disk_gb, "
      "slots, "
      "run_mode, idle_minutes, state, state_since, last_used_at, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {w.id, owner_user_id, name, name_key(name), w.plan, size.vcpu, size.mem_mb, size.disk_gb, size.slots,
       run_mode, w.idle_minutes, w.state, now, now, now});
  return w;
}

// The state is derived on reading, so this takes effect at once: a workspace that leaves always_on
// after a long idle time can read as stopped straight away.
void BotPlatform::set_run_mode(const std::string& id, const std::string& run_mode) {
  db_.exec("UPDATE platform_workspaces SET run_mode = ? WHERE id = ?", {run_mode, id});
}

void BotPlatform::set_idle_minutes(const std::string& id, std::int64_t minutes) {
  // Also applies to idle time already passed: going from 30 to 10 minutes stops a workspace that
  // has been idle for 12.
  db_.exec("UPDATE platform_workspaces SET idle_minutes = ? WHERE id = ?", {minutes, id});
}

void BotPlatform::rename_workspace(const std::string& id, const std::string& name) {
  // Both columns must change together, or name_taken would go on comparing the old name.
  db_.exec("UPDATE platform_workspaces SET name = ?, name_key = ? WHERE id = ?", {name, name_key(name), id});
}

void BotPlatform::resize(const std::string& id, const WorkspaceSpec& size, bool restart) {
  // One transaction, so no reader sees the new size with the old state. Without restart, the state
  // and its start time are left alone.
  auto tx = db_.transaction();
  db_.exec("UPDATE platform_workspaces SET vcpu = ?, mem_mb = ?, disk_gb = ?, slots = ? WHERE id = ?",
           {size.vcpu, size.mem_mb, size.disk_gb, size.slots, id});
  if (restart)
    db_.exec("UPDATE platform_workspaces SET state = 'starting', state_since = ? WHERE id = ?",
             {now_ms(), id});
  tx.commit();
}

void BotPlatform::delete_workspace(const std::string& id) {
  auto tx = db_.transaction();
  db_.exec("UPDATE platform_workspaces SET state = 'stopped', state_since = ? WHERE id = ?", {now_ms(), id});
  db_.exec("DELETE FROM platform_workspaces WHERE id = ?", {id});
  tx.commit();
}

// Returns the milliseconds until the workspace is ready: the full start time if it was stopped,
// the rest if it is starting, otherwise 0. With state_since 10000, a start of 5000 and now 12000,
// that is 3000. It judges by the w passed in, which should be freshly read and is not updated
// here.
std::int64_t BotPlatform::wake(const BotWorkspace& w) {
  auto now = now_ms();
  auto state = run_state_at(w, now, start_ms_);
  db_.exec("UPDATE platform_workspaces SET last_used_at = ? WHERE id = ?", {now, w.id});
  if (state == "stopped") {
    // An idle stop exists only as a derived state, so the row may still say "running" or
    // "starting" with an old time. Writing both columns begins a new start.
    db_.exec("UPDATE platform_workspaces SET state = 'starting', state_since = ? WHERE id = ?", {now, w.id});
    return start_ms_;
  }
  if (state == "starting") return std::max<std::int64_t>(0, w.state_since + start_ms_ - now);
  return 0;
}

std::vector<PlatformBot> BotPlatform::bots(const std::string& workspace_id) {
  std::vector<PlatformBot> out;
  db_.query(std::string("SELECT ") + kBotColumns +
                " FROM platform_bots WHERE workspace_id = ? ORDER BY created_at, id",
            {workspace_id}, [&](const Row& r) { out.push_back(read_bot(r)); });
  return out;
}

std::vector<PlatformBot> BotPlatform::bots_of_owner(const std::string& owner_user_id) {
  std::vector<PlatformBot> out;
  db_.query(std::string("SELECT ") + kBotColumns +
                " FROM platform_bots WHERE owner_user_id = ? ORDER BY created_at, id",
            {owner_user_id}, [&](const Row& r) { out.push_back(read_bot(r)); });
  return out;
}

std::optional<PlatformBot> BotPlatform::bot(const std::string& id) {
  return db_.one<PlatformBot>(std::string("SELECT ") + kBotColumns + " FROM platform_bots WHERE id = ?", {id},
                              read_bot);
}

std::int64_t BotPlatform::bot_count_of_owner(const std::string& owner_user_id) {
  return db_.count("SELECT COUNT(*) FROM platform_bots WHERE owner_user_id = ?", {owner_user_id});
}

// Unique per workspace, not per owner: two workspaces of one owner may each have a bot of the same
// name.
bool BotPlatform::bot_name_taken(const std::string& workspace_id, const std::string& name,
                                 const std::string& except_id) {
  return db_.count("SELECT COUNT(*) FROM platform_bots WHERE workspace_id = ? AND name_key = ? AND id <> ?",
                   {workspace_id, name_key(name), except_id}) > 0;
}

PlatformBot BotPlatform::create_bot(const BotWorkspace& w, const std::string& name,
                                    const std::string& model) {
  // The count picks the colour: bots 1 to 6 go through the list and the seventh starts again at
  // "original". Deleted bots are not counted, so a colour may repeat earlier.
  auto count = db_.count("SELECT COUNT(*) FROM platform_bots WHERE workspace_id = ?", {w.id});
  PlatformBot b{random_id("bot_"),
                w.id,
                w.owner_user_id,
                name,
                model,
                std::string(kMascots[count % std::size(kMascots)]),
                creation_time(db_, "platform_bots", w.owner_user_id)};
  db_.exec(
      "INSERT INTO platform_bots (id, workspace_id, owner_user_id, name, name_key, model, mascot_variant, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {b.id, w.id, w.owner_user_id, name, name_key(name), model, *b.mascot_variant, b.created_at});
  return b;
}

void BotPlatform::rename_bot(const std::string& id, const std::string& name) {
  db_.exec("UPDATE platform_bots SET name = ?, name_key = ? WHERE id = ?", {name, name_key(name), id});
}

void BotPlatform::delete_bot(const std::string& id) {
  db_.exec("DELETE FROM platform_bots WHERE id = ?", {id});
}

}  // namespace brindlow::server
