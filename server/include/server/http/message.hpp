#pragma once
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlow::server {

using json = nlohmann::json;

// An upload body written to disk as it arrived rather than held in memory. The file is removed when the
// last request holding it is gone; a handler that keeps the bytes copies them out first.
struct SpooledBody {
  explicit SpooledBody(std::string file) : path(std::move(file)) {}
  ~SpooledBody();
  SpooledBody(const SpooledBody&) = delete;
  SpooledBody& operator=(const SpooledBody&) = delete;
  std::string path;
};

// Transport-free view of one HTTP request; handlers never see a socket.
struct Request {
  std::string method;
  std::string path;  // percent-decoded, without the query
  std::string raw_target;
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::shared_ptr<const SpooledBody> spooled_body;  // instead of `body`, for an upload
  std::string remote_address;
  bool loopback_http = true;  // the connection is plain HTTP from a loopback peer

  std::string header(std::string_view name) const;
  std::optional<std::string> query_param(std::string_view name) const;
  std::optional<std::string> cookie(std::string_view name) const;
};

struct Response {
  unsigned status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the body is this file, sent as the peer reads it rather than held in memory.
  std::string file_path;

  static Response json_body(const json& value, unsigned status = 200);
  static Response no_content();
  static Response error(unsigned status, std::string_view code, const json& extra = json::object());
  static Response html(std::string body, unsigned status = 200);
  static Response redirect(std::string location);
  Response& with_header(std::string name, std::string value);
};

// Thrown by handlers for an expected refusal; the router turns it into the error body
// `{"error": code, ...extra}`. It never leaves the request's own call.
class ApiError : public std::runtime_error {
 public:
  ApiError(unsigned status, std::string code, json extra = json::object())
      : std::runtime_error(code), status_(status), code_(std::move(code)), extra_(std::move(extra)) {}
  unsigned status() const { return status_; }
  const std::string& code() const { return code_; }
  const json& extra() const { return extra_; }

 private:
  unsigned status_;
  std::string code_;
  json extra_;
};

std::string percent_decode(std::string_view text, bool plus_is_space);
std::string percent_encode(std::string_view text);
std::map<std::string, std::string> parse_query(std::string_view query);
std::string html_escape(std::string_view text);

}  // namespace brindlow::server
