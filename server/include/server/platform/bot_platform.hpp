#pragma once
// The bot platform: each user's bot workspaces (virtual computers that run bots), their bots and the
// wallet that pays for them. Money is integer micro-dollars. A workspace's run state is stored as of its
// last change and evaluated on every read, so nothing needs a timer to start or stop a workspace.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"
#include "server/http/message.hpp"

namespace brindlow::server {

struct WorkspaceSpec {
  std::int64_t vcpu = 0;
  std::int64_t mem_mb = 0;
  std::int64_t disk_gb = 0;
  std::int64_t slots = 0;
  bool operator==(const WorkspaceSpec&) const = default;
};

// Sizes the platform offers. Slots grow with memory: `kSlotsPerMemStep` per `kMemPerSlotStep` MiB.
inline constexpr std::int64_t kVcpuTiers[] = {1, 2, 4};
inline constexpr std::int64_t kMemTiersMb[] = {2048, 4096, 8192, 16384};
inline constexpr std::int64_t kDiskMinGb = 10, kDiskMaxGb = 50, kDiskStepGb = 10;
inline constexpr std::int64_t kSlotsMin = 1, kSlotsMax = 20, kMemPerSlotStep = 2048, kSlotsPerMemStep = 5;
inline constexpr WorkspaceSpec kLowestSize{1, 2048, 10, 5};
inline constexpr const char* kBotModels[] = {"flow", "logic", "architect"};
inline constexpr std::int64_t kIdleMinuteChoices[] = {5, 10, 30, 60, 120, 240};
inline constexpr std::int64_t kHoursPerMonth = 730;

std::int64_t largest_slots(std::int64_t mem_mb);
bool valid_size(const WorkspaceSpec& size);
std::int64_t hour_micros(const WorkspaceSpec& size);
// What one turn of a bot on this model costs; nothing for a model the platform does not offer.
std::optional<std::int64_t> turn_micros(const std::string& model);
json workspace_options_json();

struct BotWorkspace {
  std::string id;
  std::string owner_user_id;
  std::string name;
  std::string plan;  // "active", "trial", "grace", "suspended"
  WorkspaceSpec size;
  std::string run_mode;  // "eco" or "always_on"
  std::int64_t idle_minutes = 30;
  std::string state;  // as last stored: "starting", "running" or "stopped"
  std::int64_t state_since = 0;
  std::int64_t last_used_at = 0;
  std::int64_t created_at = 0;
};

struct PlatformBot {
  std::string id;
  std::string workspace_id;
  std::string owner_user_id;
  std::string name;
  std::string model;
  std::optional<std::string> mascot_variant;
  std::int64_t created_at = 0;
};

// The run state at `now`: "starting" turns "running" once `start_ms` has passed; an Eco workspace that
// nobody used for its idle time is "stopped"; always-on never stops by itself.
std::string run_state_at(const BotWorkspace& w, std::int64_t now, std::int64_t start_ms);

class BotPlatform {
 public:
  BotPlatform(Database& db, std::int64_t wallet_start_micros, std::int64_t start_ms)
      : db_(db), wallet_start_micros_(wallet_start_micros), start_ms_(start_ms) {}

  std::int64_t start_ms() const { return start_ms_; }
  std::string run_state(const BotWorkspace& w) const;

  // The wallet is opened with the starting credit on first use.
  std::int64_t balance(const std::string& user_id);
  // Takes `micros` only when the balance covers it (the wallet never goes below zero), with a ledger row.
  bool charge(const std::string& user_id, std::int64_t micros, const std::string& kind,
              const std::string& ref);

  std::vector<BotWorkspace> workspaces(const std::string& owner_user_id);
  std::optional<BotWorkspace> workspace(const std::string& id);
  bool name_taken(const std::string& owner_user_id, const std::string& name,
                  const std::string& except_id = "");
  BotWorkspace create_workspace(const std::string& owner_user_id, const std::string& name,
                                const WorkspaceSpec& size, const std::string& run_mode);
  void set_run_mode(const std::string& id, const std::string& run_mode);
  void set_idle_minutes(const std::string& id, std::int64_t minutes);
  void rename_workspace(const std::string& id, const std::string& name);
  // A new size; `restart` starts the workspace over (a memory change while it runs).
  void resize(const std::string& id, const WorkspaceSpec& size, bool restart);
  // Stops the workspace, then deletes it with its bots.
  void delete_workspace(const std::string& id);
  // Marks the workspace used now and starts it when stopped; returns how long until it can answer.
  std::int64_t wake(const BotWorkspace& w);

  std::vector<PlatformBot> bots(const std::string& workspace_id);
  std::vector<PlatformBot> bots_of_owner(const std::string& owner_user_id);
  std::optional<PlatformBot> bot(const std::string& id);
  std::int64_t bot_count_of_owner(const std::string& owner_user_id);
  bool bot_name_taken(const std::string& workspace_id, const std::string& name,
                      const std::string& except_id = "");
  PlatformBot create_bot(const BotWorkspace& w, const std::string& name, const std::string& model);
  void rename_bot(const std::string& id, const std::string& name);
  void delete_bot(const std::string& id);

 private:
  Database& db_;
  std::int64_t wallet_start_micros_;
  std::int64_t start_ms_;
};

// Lower-cased for name comparisons (ASCII letters; other characters compare as written).
std::string name_key(const std::string& name);

}  // namespace brindlow::server
