// brindlow-server-bench: holds many realtime connections to a running server on this machine and
// measures how fast posted messages fan out to all of them. Bounded in connections, messages and time;
// loopback only. Not a test: it prints figures.
//
//   brindlow-server-bench --port 8787 [--connections 500] [--messages 200]
//   brindlow-server-bench --port 8801,8802 …   several nodes of one deployment: connections and posts
//                                              are spread over them in turn
//
// Latency is measured from just before a post is sent to the moment each connection reads its event.
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <iostream>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

std::string host = "127.0.0.1";
std::string port = "8787";

std::vector<std::string> ports;

std::string request(asio::io_context& ioc, http::verb verb, const std::string& target,
                    const std::string& body, const std::string& token, std::size_t node = 0) {
  tcp::resolver resolver(ioc);
  beast::tcp_stream stream(ioc);
  stream.connect(resolver.resolve(host, ports[node % ports.size()]));
  http::request<http::string_body> req{verb, target, 11};
  req.set(http::field::host, host);
  req.set(http::field::content_type, "application/json");
  if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
  req.body() = body;
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  if (res.result_int() >= 300)
    throw std::runtime_error(target + " answered " + std::to_string(res.result_int()) + ": " + res.body());
  return res.body();
}

std::string field(const std::string& json, const std::string& name) {
  std::smatch m;
  std::regex re("\"" + name + "\":\"([^\"]+)\"");
  if (!std::regex_search(json, m, re)) throw std::runtime_error("no " + name + " in " + json.substr(0, 200));
  return m[1];
}

struct Client {
  explicit Client(asio::io_context& ioc) : ws(ioc) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::size_t frames = 0;
  std::vector<std::int64_t> latencies_us;
};

// The post number a "message.new" frame carries in its body ("load N"), if it is one.
std::optional<std::size_t> post_number(std::string_view frame) {
  auto at = frame.find("\"bodyMd\":\"load ");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t n = 0;
  bool any = false;
  for (auto i = at + 15; i < frame.size() && frame[i] >= '0' && frame[i] <= '9'; ++i, any = true)
    n = n * 10 + static_cast<std::size_t>(frame[i] - '0');
  if (!any) return std::nullopt;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t connections = 500, messages = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--port")
      port = v;
    else if (a == "--host")
      host = v;
    else if (a == "--connections")
      connections = std::min<std::size_t>(std::stoul(v), 5000);
    else if (a == "--messages")
      messages = std::min<std::size_t>(std::stoul(v), 5000);
  }
  for (std::size_t start = 0; start <= port.size();) {
    auto comma = port.find(',', start);
    if (comma == std::string::npos) comma = port.size();
    ports.push_back(port.substr(start, comma - start));
    start = comma + 1;
  }
  if (host != "127.0.0.1" && host != "localhost" && host != "::1") {
    std::cerr << "bench: loopback targets only\n";
    return 2;
  }
  asio::io_context ioc;
  std::mt19937_64 rng(std::random_device{}());
  auto tag = std::to_string(rng() % 1000000000);
  auto signup = request(ioc, http::verb::post, "/api/auth/signup",
                        R"({"email":"bench)" + tag +
                            R"(@example.com","password":"bench-password","name":"Bench","handle":"bench)" +
                            tag + R"(","workspaceName":"Bench )" + tag + R"(","session":"token"})",
                        "");
  auto token = field(signup, "sessionToken");
  auto channel = field(request(ioc, http::verb::get, "/api/conversations", "", token), "id");

  std::vector<std::unique_ptr<Client>> clients;
  auto t0 = std::chrono::steady_clock::now();
  tcp::resolver resolver(ioc);
  for (std::size_t i = 0; i < connections; ++i) {
    auto ticket = field(request(ioc, http::verb::post, "/api/auth/ws-ticket", "", token, i), "ticket");
    auto c = std::make_unique<Client>(ioc);
    beast::get_lowest_layer(c->ws).connect(resolver.resolve(host, ports[i % ports.size()]));
    c->ws.handshake(host, "/events?format=json&ticket=" + ticket);
    clients.push_back(std::move(c));
  }
  auto connect_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();

  std::atomic<std::size_t> total{0};
  std::vector<std::atomic<std::int64_t>> sent_at_us(messages);
  auto now_us = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  std::function<void(Client*)> read = [&](Client* c) {
    c->ws.async_read(c->buffer, [&, c](beast::error_code ec, std::size_t) {
      if (ec) return;
      auto frame = beast::buffers_to_string(c->buffer.data());
      if (auto n = post_number(frame); n && *n < messages && sent_at_us[*n].load() > 0)
        c->latencies_us.push_back(now_us() - sent_at_us[*n].load());
      c->buffer.consume(c->buffer.size());
      ++c->frames;
      ++total;
      read(c);
    });
  };
  for (auto& c : clients) read(c.get());
  std::thread reader([&] { ioc.run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // hellos and presence settle
  auto baseline = total.load();

  asio::io_context poster;
  auto t1 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < messages; ++i) {
    sent_at_us[i] = now_us();
    request(poster, http::verb::post, "/api/conversations/" + channel + "/messages",
            R"({"bodyMd":"load )" + std::to_string(i) + R"("})", token, i);
  }
  auto post_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t1).count();
  auto expected = baseline + connections * messages;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (total.load() < expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto fan_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t1).count();
  auto delivered = total.load() - baseline;
  ioc.stop();
  reader.join();
  std::vector<std::int64_t> latencies;
  for (const auto& c : clients)
    latencies.insert(latencies.end(), c->latencies_us.begin(), c->latencies_us.end());
  std::sort(latencies.begin(), latencies.end());
  auto percentile_ms = [&](double p) {
    if (latencies.empty()) return 0.0;
    auto i =
        std::min(latencies.size() - 1, static_cast<std::size_t>(p * static_cast<double>(latencies.size())));
    return static_cast<double>(latencies[i]) / 1000.0;
  };

  std::cout << "connections held:      " << clients.size() << " (opened in " << connect_ms << " ms)\n"
            << "messages posted:       " << messages << " in " << post_ms << " ms ("
            << (post_ms ? messages * 1000 / static_cast<std::size_t>(post_ms) : 0) << " posts/s)\n"
            << "events delivered:      " << delivered << " of " << connections * messages << " in " << fan_ms
            << " ms\n"
            << "fan-out rate:          " << (fan_ms ? delivered * 1000 / static_cast<std::size_t>(fan_ms) : 0)
            << " events/s\n"
            << "send to receipt:       p50 " << percentile_ms(0.50) << " ms, p99 " << percentile_ms(0.99)
            << " ms (" << latencies.size() << " deliveries, " << ports.size() << " node(s))\n";
  for (auto& c : clients) {
    beast::error_code ec;
    beast::get_lowest_layer(c->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
  }
  return delivered == connections * messages ? 0 : 1;
}
