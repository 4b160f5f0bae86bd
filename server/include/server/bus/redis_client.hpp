#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;

namespace brindlow::server::bus {

// Where Redis is: "redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]" or "unix:PATH[?db=N]".
struct RedisAddress {
  std::string host;  // empty for a Unix socket
  int port = 6379;
  std::string socket_path;
  std::string user;
  std::string password;
  int db = 0;
};
// Throws std::invalid_argument (whose text never repeats the password) for anything else.
RedisAddress parse_redis_url(const std::string& url);

class RedisError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reply as plain values: strings, integers, nil, errors and nested arrays.
struct RedisReply {
  enum class Kind { nil, string, integer, array, status, error };
  Kind kind = Kind::nil;
  std::string str;
  std::int64_t integer = 0;
  std::vector<RedisReply> elements;

  bool is_nil() const { return kind == Kind::nil; }
  bool is_error() const { return kind == Kind::error; }
};

// One synchronous connection. Not shared between threads: each thread that talks to Redis holds its own
// (or takes a lock around one). Commands are sent as argument vectors, never formatted from input.
class RedisConnection {
 public:
  RedisConnection(const RedisAddress& address, std::chrono::milliseconds timeout);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Runs one command; an error reply throws RedisError, as does a broken connection (after which the
  // connection is unusable: make a new one).
  RedisReply command(const std::vector<std::string>& args);
  // Like command(), but an error reply is returned instead of thrown.
  RedisReply command_keep_errors(const std::vector<std::string>& args);
  // Sends every command before reading any answer (one round trip for a batch).
  std::vector<RedisReply> pipeline(const std::vector<std::vector<std::string>>& commands);
  bool broken() const { return broken_; }

 private:
  // Queues one command on the connection; the reply is read later.
  void append(const std::vector<std::string>& args);
  RedisReply read_reply();
  redisContext* context_ = nullptr;
  bool broken_ = false;
};

}  // namespace brindlow::server::bus
