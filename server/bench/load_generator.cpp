// brindlow-server-bench: holds many realtime connections to a running server on this machine and
// measures how fast posted messages fan out to all of them, and how long each delivery takes from the
// post being sent to the frame being read. Two phases on the same connections: a burst (every post at
// once: deliveries per second) and a paced phase (one post every --interval-ms: latency without a
// queue). Bounded in connections, messages and time; loopback only. Not a test: it prints figures.
//
//   brindlow-server-bench --port 8787 [--connections 500] [--messages 200] [--paced 50]
//                         [--interval-ms 20] [--server-pid PID] [--json]
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Drives one throwaway account against the server from two threads. The main thread signs up,
// opens the WebSocket connections one by one, then posts messages over blocking HTTP; a single
// reader thread runs the I/O context and handles the incoming frames. They meet in two places: the
// send instants, indexed by the post number carried in the message text, and an atomic frame total
// that the main thread polls to learn when a phase is done. The latency lists belong to the reader
// until it is joined, so percentiles are taken only after that.
std::string host = "127.0.0.1";
std::string port = "8787";

// One blocking exchange on a connection of its own, so the context passed in need not be running.
// A status of 300 or above throws with the response body; redirects count as failures because they
// are not followed.
std::string request(asio::io_context& ioc, http::verb verb, const std::string& target,
                    const std::string& body, const std::string& token) {
  tcp::resolver resolver(ioc);
  beast::tcp_stream stream(ioc);
  stream.connect(resolver.resolve(host, port));
  http::request<http::string_body> req{verb, target, 11};
  req.set(http::field::host, host);
  req.set(http::field::content_type, "application/json");
  if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
  req.body() = body;
  // Sets the content length from the body, so it has to come after the body is assigned.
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

// Takes the first match in the text, at whatever depth. The quotes in the pattern keep "id" from
// matching the tail of a longer key, and an empty or non-string value counts as missing and
// throws.
std::string field(const std::string& json, const std::string& name) {
  std::smatch m;
  std::regex re("\"" + name + "\":\"([^\"]+)\"");
  if (!std::regex_search(json, m, re)) throw std::runtime_error("no " + name + " in " + json.substr(0, 200));
  return m[1];
}

// Held through a unique_ptr because pending reads keep a raw pointer to it and to its buffer; its
// address must not change while the vector grows.
struct Client {
  explicit Client(asio::io_context& ioc) : ws(ioc) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::size_t frames = 0;
};

using Clock = std::chrono::steady_clock;

// Resident memory of the server, to divide its growth by the connections opened.
long rss_kb(const std::string& pid) {
  if (pid.empty()) return -1;
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  // stol skips the padding and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

// Posts carry "load <n>x" in their body; the number survives both the binary and the JSON frame, so the
// reader finds which post a frame belongs to without decoding it.
long post_number(const char* data, std::size_t size) {
  static constexpr char marker[] = "load ";
  const char* end = data + size;
  // Searches by length, since a binary frame has no terminator and may hold zero bytes. sizeof
  // counts the marker's own terminator, hence the minus one.
  const char* at = static_cast<const char*>(memmem(data, size, marker, sizeof marker - 1));
  if (at == nullptr) return -1;
  long n = 0;
  const char* p = at + sizeof marker - 1;
  // Without a digit here the loop below would return 0, which is a real post number.
  if (p >= end || *p < '0' || *p > '9') return -1;
  // The "x" after the number ends it, so a frame byte that happens to be a digit cannot extend it:
  // "load 17x" gives 17.
  for (; p < end && *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  return n;
}

// Reorders the caller's list instead of sorting it fully; repeated calls on one list still agree.
// The rank is rounded down: with 100,000 samples, 0.99 picks index 98,999. An empty list gives 0,
// as when no paced posts were asked for.
double percentile(std::vector<double>& values, double q) {
  if (values.empty()) return 0;
  auto k = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t connections = 500, messages = 200, paced = 0, interval_ms = 20;
  std::string server_pid;
  bool as_json = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--json") {
      as_json = true;
      continue;
    }
    // An option at the very end without its value stops parsing and keeps the default. An unknown
    // option still consumes the argument after it.
    if (i + 1 >= argc) break;
    std::string v = argv[++i];
    if (a == "--port")
      port = v;
    else if (a == "--host")
      host = v;
    else if (a == "--connections")
      connections = std::min<std::size_t>(std::stoul(v), 20000);
    else if (a == "--messages")
      messages = std::min<std::size_t>(std::stoul(v), 5000);
    else if (a == "--paced")
      paced = std::min<std::size_t>(std::stoul(v), 1000);
    else if (a == "--interval-ms")
      interval_ms = std::min<std::size_t>(std::stoul(v), 1000);
    else if (a == "--server-pid")
      server_pid = v;
  }
  if (host != "127.0.0.1" && host != "localhost" && host != "::1") {
    std::cerr << "bench: loopback targets only\n";
    return 2;
  }
  // The server allows one account 300 posts a minute; both phases post from one account.
  if (messages + paced > 290) {
    std::cerr << "bench: at most 290 posts in all (--messages plus --paced)\n";
    return 2;
  }
  asio::io_context ioc;
  std::mt19937_64 rng(std::random_device{}());
  // A random suffix keeps the email and handle of repeated runs from colliding on the same server.
  auto tag = std::to_string(rng() % 1000000000);
  auto signup = request(ioc, http::verb::post, "/api/auth/signup",
                        R"({"email":"bench)" + tag +
                            R"(@example.com","password":"bench-password","name":"Bench","handle":"bench)" +
                            tag + R"(","workspaceName":"Bench )" + tag + R"(","session":"token"})",
                        "");
  auto token = field(signup, "sessionToken");
  // The first conversation listed receives the posts of both phases.
  auto channel = field(request(ioc, http::verb::get, "/api/conversations", "", token), "id");

  const long rss_before = rss_kb(server_pid);
  std::vector<std::unique_ptr<Client>> clients;
  auto t0 = Clock::now();
  tcp::resolver resolver(ioc);
  auto endpoints = resolver.resolve(host, port);
  for (std::size_t i = 0; i < connections; ++i) {
    // Each connection gets a ticket of its own, so the connect time includes one HTTP round trip
    // per connection.
    auto ticket = field(request(ioc, http::verb::post, "/api/auth/ws-ticket", "", token), "ticket");
    auto c = std::make_unique<Client>(ioc);
    beast::get_lowest_layer(c->ws).connect(endpoints);
    c->ws.handshake(host, "/events?ticket=" + ticket);
    clients.push_back(std::move(c));
  }
  auto connect_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();

  // Send instants per post number, written before the post leaves; the reader thread only reads them.
  const std::size_t posts = messages + paced;
  // Sized once at construction, because atomics can be neither copied nor moved. Zero means not
  // sent yet.
  std::vector<std::atomic<std::int64_t>> sent_ns(posts);
  for (auto& s : sent_ns) s.store(0);
  std::vector<double> burst_ms, paced_ms;
  // Reserved up front so the reader does not stall on a reallocation mid-burst; the defaults need
  // 500 * 200 = 100,000 entries.
  burst_ms.reserve(connections * messages);
  paced_ms.reserve(connections * paced);
  std::atomic<std::size_t> total{0};
  // Keeps one read pending per client by calling itself from its own handler. The handlers refer
  // to this object by reference, so it has to outlive the reader thread.
  std::function<void(Client*)> read = [&](Client* c) {
    c->ws.async_read(c->buffer, [&, c](beast::error_code ec, std::size_t) {
      if (ec) return;
      // Taken before the frame is searched, so parsing time stays out of the latency.
      const auto now = Clock::now().time_since_epoch().count();
      auto data = c->buffer.cdata();
      long n = post_number(static_cast<const char*>(data.data()), data.size());
      if (n >= 0 && static_cast<std::size_t>(n) < posts) {
        auto sent = sent_ns[static_cast<std::size_t>(n)].load();
        if (sent != 0) {
          // Ticks are taken as nanoseconds: 2,500,000 become 2.5 ms. Numbers below the burst count
          // belong to the burst; with 200 and 50, posts 200 to 249 are paced.
          const double ms = static_cast<double>(now - sent) / 1e6;
          (static_cast<std::size_t>(n) < messages ? burst_ms : paced_ms).push_back(ms);
        }
      }
      // The next read appends to this buffer; leftover bytes would make the search find the
      // previous post's number again.
      c->buffer.consume(c->buffer.size());
      ++c->frames;
      ++total;
      read(c);
    });
  };
  // Reads are queued before the thread starts, since run() returns at once when it has no work.
  for (auto& c : clients) read(c.get());
  std::thread reader([&] { ioc.run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // hellos and presence settle
  const long rss_after = rss_kb(server_pid);

  asio::io_context poster;
  auto post = [&](std::size_t i) {
    // Stamped before the request because a frame can reach the reader before the HTTP response
    // comes back.
    sent_ns[i].store(Clock::now().time_since_epoch().count());
    request(poster, http::verb::post, "/api/conversations/" + channel + "/messages",
            R"({"bodyMd":"load )" + std::to_string(i) + R"(x"})", token);
  };
  // Gives up silently after 60 seconds; a shortfall then shows in the delivered count and the exit
  // code. Polling adds up to about 5 ms to the fan-out time.
  auto wait_for = [&](std::size_t expected) {
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (total.load() < expected && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };

  // Frames received while connecting and settling are left out of the burst count.
  auto baseline = total.load();
  auto t1 = Clock::now();
  for (std::size_t i = 0; i < messages; ++i) post(i);
  auto post_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t1).count();
  wait_for(baseline + connections * messages);
  // Measured from the first post, so it includes the time spent posting.
  auto fan_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t1).count();
  auto delivered = total.load() - baseline;

  auto paced_base = total.load();
  for (std::size_t i = messages; i < posts; ++i) {
    post(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
  }
  wait_for(paced_base + connections * paced);
  auto paced_delivered = total.load() - paced_base;

  for (auto& c : clients) {
    beast::error_code ec;
    beast::get_lowest_layer(c->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
  }
  // Stop, then join: after the join no handler can still append to the latency lists read below.
  ioc.stop();
  reader.join();

  const auto rate = fan_ms ? static_cast<double>(delivered) * 1000.0 / static_cast<double>(fan_ms) : 0.0;
  const double rss_per_conn =
      rss_before >= 0 && rss_after >= 0 && connections > 0
          ? static_cast<double>(rss_after - rss_before) / static_cast<double>(connections)
          : -1;
  const double burst_p50 = percentile(burst_ms, 0.5), burst_p99 = percentile(burst_ms, 0.99);
  const double paced_p50 = percentile(paced_ms, 0.5), paced_p99 = percentile(paced_ms, 0.99);
  if (as_json) {
    std::cout << "{\"connections\":" << clients.size() << ",\"connectMs\":" << connect_ms
              << ",\"posts\":" << messages << ",\"delivered\":" << delivered
              << ",\"expected\":" << connections * messages << ",\"fanMs\":" << fan_ms
              << ",\"deliveriesPerSec\":" << rate << ",\"burstP50Ms\":" << burst_p50
              << ",\"burstP99Ms\":" << burst_p99 << ",\"paced\":" << paced
              << ",\"pacedDelivered\":" << paced_delivered << ",\"pacedP50Ms\":" << paced_p50
              << ",\"pacedP99Ms\":" << paced_p99 << ",\"rssPerConnectionKb\":" << rss_per_conn << "}\n";
  } else {
    std::cout << "connections held:      " << clients.size() << " (opened in " << connect_ms << " ms)\n"
              << "messages posted:       " << messages << " in " << post_ms << " ms\n"
              << "events delivered:      " << delivered << " of " << connections * messages << " in "
              << fan_ms << " ms\n"
              << "fan-out rate:          " << static_cast<std::size_t>(rate) << " events/s\n"
              << "send to receive:       burst p50 " << burst_p50 << " ms, p99 " << burst_p99 << " ms\n";
    if (paced > 0)
      std::cout << "paced (" << interval_ms << " ms apart): p50 " << paced_p50 << " ms, p99 " << paced_p99
                << " ms\n";
    if (rss_per_conn >= 0) std::cout << "server RSS per connection: " << rss_per_conn << " kB\n";
  }
  // An exact match is required in both phases, so surplus frames also give exit code 1.
  return delivered == connections * messages && paced_delivered == connections * paced ? 0 : 1;
}
