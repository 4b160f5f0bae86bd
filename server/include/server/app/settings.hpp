#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace brindlow::server {

struct Settings {
  std::string listen_host = "127.0.0.1";
  unsigned short listen_port = 8787;
  bool allow_remote = false;
  std::string data_dir;
  std::string web_root;       // empty: no web client served
  std::string public_origin;  // scheme://host[:port] used in links; derived from --listen when empty
  bool demo = false;
  bool dev = false;  // stand-in identity provider, device sign-in page helpers and the outbox page
  bool registration_open = true;
  std::string public_workspace;  // handle of a workspace anyone may watch read-only
  unsigned threads = 2;
  unsigned ping_interval_sec = 25;  // realtime ping while a connection is idle
  std::size_t upload_limit = 25 * 1024 * 1024;
  std::size_t body_limit = 1024 * 1024;
  std::int64_t session_ttl_ms = 30LL * 24 * 3600 * 1000;
  std::string member_policy = "open";  // "moderated": workspace admins may delete others' messages
  unsigned bot_reply_ms = 600;         // how long the built-in bot "works" before it answers
};

// Parses the command line. Returns the settings, or a message (usage or error) and whether it is an error.
struct ParsedOptions {
  std::optional<Settings> settings;
  std::string message;
  bool error = false;
};
ParsedOptions parse_options(int argc, char** argv);
bool is_loopback_host(const std::string& host);

}  // namespace brindlow::server
