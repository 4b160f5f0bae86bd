#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::server {

struct Settings {
  std::string listen_host = "127.0.0.1";
  unsigned short listen_port = 8787;
  bool allow_remote = false;
  std::string data_dir;
  std::string database;  // "postgres://…" or "sqlite:PATH"; empty: SQLite at DATA_DIR/brindlow.db
  std::string bus;       // "redis://…" or "unix:PATH": events and shared state of several nodes
  std::size_t bus_retention = 20000;  // newest events kept per workspace stream on the bus
  std::string web_root;               // empty: no web client served
  std::string public_origin;          // scheme://host[:port] used in links; derived from --listen when empty
  bool demo = false;
  bool dev = false;  // stand-in identity provider, device sign-in page helpers and the outbox page
  bool registration_open = true;
  std::string public_workspace;  // handle of a workspace anyone may watch read-only
  unsigned threads = 2;
  unsigned ping_interval_sec = 25;  // realtime ping while a connection is idle
  std::size_t upload_limit = 25 * 1024 * 1024;
  std::size_t body_limit = 1024 * 1024;
  std::int64_t session_ttl_ms = 30LL * 24 * 3600 * 1000;
  std::string member_policy = "open";             // "moderated": workspace admins may delete others' messages
  unsigned bot_reply_ms = 600;                    // how long the built-in bot "works" before it answers
  bool bot_platform = true;                       // off: bot workspaces and linking answer "…_disabled"
  unsigned bot_start_ms = 3000;                   // how long a bot workspace takes to start
  std::int64_t wallet_start_micros = 25'000'000;  // each user's starting bot credit
  bool invite_links = true;                       // off: share links are refused and /auth/config says so
  bool link_previews = true;                      // off: /api/link-preview answers link_preview_disabled
  std::vector<std::string> dev_fetch_allow;       // loopback HOST:PORT the fetchers may reach (tests only)
  bool outside_fetch = true;                      // off by default with --dev: no lookups of outside names
};

// Parses the command line. Returns the settings, or a message (usage or error) and whether it is an error.
struct ParsedOptions {
  std::optional<Settings> settings;
  std::string message;
  bool error = false;
};
ParsedOptions parse_options(int argc, char** argv);
bool is_loopback_host(const std::string& host);
// Where the database lives, as Database accepts it.
std::string database_location(const Settings& settings);

}  // namespace brindlow::server
