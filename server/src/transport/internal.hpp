#pragma once
// Transport internals shared by the HTTP, WebSocket and Server-Sent Events sessions.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "server/app/services.hpp"
#include "server/http/router.hpp"

namespace brindlow::server::transport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using BeastRequest = http::request<http::string_body>;

struct Context {
  Services& services;
  const Router& router;
};

Request to_request(const BeastRequest& req, const tcp::endpoint& peer);
Request to_request(const http::request_header<>& head, std::string body, const tcp::endpoint& peer);
void log_request(const std::string& method, const std::string& path_template, unsigned status,
                 std::chrono::steady_clock::time_point started);
// Resolves a realtime caller from `ticket` (one-time) or the session cookie; nothing when unauthorised.
std::optional<Identity> realtime_identity(Services& s, const Request& req);
// Same origin, the desktop shell's origin, the development origin, or no Origin at all (native clients).
bool realtime_origin_allowed(const Services& s, const Request& req);

void start_websocket_session(Context ctx, tcp::socket socket, BeastRequest req);
void start_sse_session(Context ctx, beast::tcp_stream stream, const Request& req, Identity identity,
                       std::string cors_header);

// Static web client files with the single-page fallback; nothing when no web root is set.
std::optional<Response> serve_static(const Settings& settings, const Request& req);

}  // namespace brindlow::server::transport
