// A thin synchronous hiredis wrapper: argument-vector commands and replies copied into plain values.
#include "server/bus/redis_client.hpp"

#include <hiredis/hiredis.h>

#include <charconv>

namespace brindlow::server::bus {
namespace {

// The whole text must be one non-negative number. from_chars stops at the first foreign character,
// so "6379x" fails the end check, while empty or overflowing text fails through ec.
int parse_int(std::string_view text, const char* what) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < 0)
    throw std::invalid_argument(std::string("bus address has a bad ") + what);
  return value;
}

// Copies a reply tree into values that outlive it, recursing into array elements, so read_reply
// can free the hiredis object at once. Reply types without a case here, such as nil, leave the
// result as constructed.
RedisReply convert(const redisReply* r) {
  RedisReply out;
  switch (r->type) {
    case REDIS_REPLY_STRING:
      out.kind = RedisReply::Kind::string;
      out.str.assign(r->str, r->len);
      break;
    case REDIS_REPLY_STATUS:
      out.kind = RedisReply::Kind::status;
      out.str.assign(r->str, r->len);
      break;
    case REDIS_REPLY_ERROR:
      out.kind = RedisReply::Kind::error;
      out.str.assign(r->str, r->len);
      break;
    case REDIS_REPLY_INTEGER:
      out.kind = RedisReply::Kind::integer;
      out.integer = r->integer;
      break;
    case REDIS_REPLY_ARRAY:
      out.kind = RedisReply::Kind::array;
      out.elements.reserve(r->elements);
      for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(convert(r->element[i]));
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

RedisAddress parse_redis_url(const std::string& url) {
  RedisAddress a;
  if (url.rfind("unix:", 0) == 0) {
    auto rest = url.substr(5);
    auto q = rest.find("?db=");
    // Without "?db=" q is npos, and substr then takes the whole rest as the path.
    a.socket_path = rest.substr(0, q);
    if (q != std::string::npos) a.db = parse_int(std::string_view(rest).substr(q + 4), "database number");
    if (a.socket_path.empty()) throw std::invalid_argument("bus address needs a socket path (unix:PATH)");
    return a;
  }
  if (url.rfind("redis://", 0) != 0)
    throw std::invalid_argument("bus address is redis://HOST:PORT[/DB] or unix:PATH");
  std::string rest = url.substr(8);
  if (auto at = rest.rfind('@'); at != std::string::npos) {
    auto credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    auto colon = credentials.find(':');
    if (colon == std::string::npos) {
      a.password = credentials;
    } else {
      a.user = credentials.substr(0, colon);
      a.password = credentials.substr(colon + 1);
    }
  }
  if (auto slash = rest.find('/'); slash != std::string::npos) {
    auto db = rest.substr(slash + 1);
    if (!db.empty()) a.db = parse_int(db, "database number");
    rest = rest.substr(0, slash);
  }
  // A bracketed IPv6 host has colons of its own, so it is cut out before any search for the port
  // colon. In "[::1]:7000" close is 4, the host is "::1" and ":7000" remains.
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    if (close == std::string::npos) throw std::invalid_argument("bus address has a bad host");
    a.host = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
    if (!rest.empty() && rest.front() == ':') a.port = parse_int(std::string_view(rest).substr(1), "port");
  } else if (auto colon = rest.rfind(':'); colon != std::string::npos) {
    a.host = rest.substr(0, colon);
    a.port = parse_int(std::string_view(rest).substr(colon + 1), "port");
  } else {
    a.host = rest;
  }
  if (a.host.empty()) throw std::invalid_argument("bus address needs a host");
  // parse_int has already refused negatives; this catches 0 and values such as 70000.
  if (a.port < 1 || a.port > 65535) throw std::invalid_argument("bus address has a bad port");
  return a;
}

RedisConnection::RedisConnection(const RedisAddress& address, std::chrono::milliseconds timeout) {
  // timeval wants seconds and microseconds: 1500 ms becomes 1 and 500000.
  timeval tv{static_cast<time_t>(timeout.count() / 1000),
             static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  context_ = address.socket_path.empty() ? redisConnectWithTimeout(address.host.c_str(), address.port, tv)
                                         : redisConnectUnixWithTimeout(address.socket_path.c_str(), tv);
  // hiredis reports failure as a null context or as one with err set. The message is copied before
  // redisFree destroys it.
  if (!context_ || context_->err) {
    std::string why = context_ ? context_->errstr : "out of memory";
    if (context_) redisFree(context_);
    context_ = nullptr;
    throw RedisError("cannot reach the bus: " + why);
  }
  // The timeout given above covers connecting; this one bounds later reads and writes.
  redisSetTimeout(context_, tv);
  if (!address.password.empty()) {
    // The reply names no secret; the password itself is never part of an error text.
    auto r = address.user.empty() ? command_keep_errors({"AUTH", address.password})
                                  : command_keep_errors({"AUTH", address.user, address.password});
    if (r.is_error()) throw RedisError("the bus refused the credentials");
  }
  // A new connection starts on database 0. SELECT follows AUTH because a server that demands a
  // password refuses it before then.
  if (address.db != 0) command({"SELECT", std::to_string(address.db)});
}

RedisConnection::~RedisConnection() {
  if (context_) redisFree(context_);
}

// redisGetReply first sends what append buffered, then blocks for one reply. After a failure, a
// timeout included, the position in the reply stream is unknown, so broken_ makes later commands
// and pipelines throw.
RedisReply RedisConnection::read_reply() {
  void* raw = nullptr;
  if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
    broken_ = true;
    throw RedisError(std::string("bus connection failed: ") +
                     (context_->err ? context_->errstr : "no reply"));
  }
  auto* r = static_cast<redisReply*>(raw);
  auto out = convert(r);
  freeReplyObject(r);
  return out;
}

RedisReply RedisConnection::command_keep_errors(const std::vector<std::string>& args) {
  if (broken_) throw RedisError("bus connection failed earlier");
  append(args);
  return read_reply();
}

// Only buffers the command; nothing is sent before read_reply. Explicit lengths let arguments hold
// spaces or NUL bytes without quoting.
void RedisConnection::append(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) !=
      REDIS_OK) {
    broken_ = true;
    throw RedisError("bus connection failed");
  }
}

// Needs at least one argument. Only the command name enters the error text, not its other
// arguments.
RedisReply RedisConnection::command(const std::vector<std::string>& args) {
  auto r = command_keep_errors(args);
  if (r.is_error()) throw RedisError("bus command " + args.front() + " failed: " + r.str);
  return r;
}

// Sends all commands together and returns their replies in the same order. Error replies stay in
// the result as elements, so callers must check each one.
std::vector<RedisReply> RedisConnection::pipeline(const std::vector<std::vector<std::string>>& commands) {
  if (broken_) throw RedisError("bus connection failed earlier");
  for (const auto& args : commands) append(args);
  std::vector<RedisReply> out;
  out.reserve(commands.size());
  // One read per command keeps the stream aligned; a reply left behind would answer the next
  // command.
  for (std::size_t i = 0; i < commands.size(); ++i) out.push_back(read_reply());
  return out;
}

}  // namespace brindlow::server::bus
