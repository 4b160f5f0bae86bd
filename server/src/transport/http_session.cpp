#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>

#include "internal.hpp"
#include "server/handlers/routes.hpp"
#include "server/transport/server.hpp"
#include "server/util/crypto.hpp"

namespace brindlow::server::transport {

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr auto kIdleTimeout = std::chrono::seconds(75);
// A connection over its address's allowance is only told to come back later: it gets a short while to
// send its request line, not the full read timeout.
constexpr auto kRefusedReadTimeout = std::chrono::seconds(2);
// How long a closing connection keeps reading and dropping what the peer still sends, and how much.
constexpr auto kLingerTimeout = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 4 * 1024 * 1024;

// Where a file's bytes are posted (a message attachment, a card's deliverable): these bodies may be as
// large as the upload limit and are written to disk as they arrive.
bool is_upload_path(std::string_view path) {
  if (path == "/api/uploads") return true;
  constexpr std::string_view tasks = "/api/tasks/", artifacts = "/artifacts";
  return path.starts_with(tasks) && path.ends_with(artifacts) &&
         path.size() > tasks.size() + artifacts.size() &&
         path.substr(tasks.size(), path.size() - tasks.size() - artifacts.size()).find('/') ==
             std::string_view::npos;
}

template <class Body>
void add_cors(const Request& req, http::response<Body>& res) {
  auto origin = req.header("origin");
  if (!origin.empty() && is_trusted_cross_origin(origin)) {
    res.set(http::field::access_control_allow_origin, origin);
    res.set(http::field::access_control_allow_credentials, "true");
    res.set(http::field::vary, "Origin");
  }
}

template <class Body>
void set_answer_headers(const Request& req, const Response& r, bool keep_alive, http::response<Body>& res) {
  res.set(http::field::server, "brindlow-server");
  if (!r.content_type.empty()) res.set(http::field::content_type, r.content_type);
  for (auto& [k, v] : r.headers) res.insert(k, v);
  if (r.content_type == "application/json") res.set(http::field::cache_control, "no-store");
  add_cors(req, res);
  res.keep_alive(keep_alive);
}

http::response<http::string_body> to_beast(const Request& req, Response r, unsigned version,
                                           bool keep_alive) {
  http::response<http::string_body> res{static_cast<http::status>(r.status), version};
  set_answer_headers(req, r, keep_alive, res);
  if (r.status != 204 && r.status != 304) res.body() = std::move(r.body);
  res.prepare_payload();
  // HEAD answers GET's headers, Content-Length included, and no body: a body here would be read as the
  // start of the next response on a kept-alive connection.
  if (req.method == "HEAD") res.body().clear();
  return res;
}

// Upload bodies being read at once. Bodies go to disk as they arrive; their number bounds the disk
// bandwidth and the open files uploads take; past it a client is told to come back shortly.
class UploadsInFlight {
 public:
  static constexpr std::size_t kLimit = 4;
  bool try_add() {
    std::lock_guard lock(mutex_);
    if (n_ >= kLimit) return false;
    ++n_;
    return true;
  }
  void remove() {
    std::lock_guard lock(mutex_);
    --n_;
  }

 private:
  std::mutex mutex_;
  std::size_t n_ = 0;
};

UploadsInFlight& uploads_in_flight() {
  static UploadsInFlight instance;
  return instance;
}

// Open HTTP connections per client address, so that one address cannot hold every descriptor. A
// connection stops counting once it becomes a realtime stream (those are bounded by sessions). Past the
// allowance a few connections at a time are answered "busy" so that a client can tell a full server from
// a broken one; beyond those they are dropped, or the answers would become the way to hold descriptors.
enum class Admission { admitted, answered_busy, dropped };

class ConnectionsPerAddress {
 public:
  static constexpr std::size_t kLimit = 256;
  static constexpr std::size_t kBusyAnswers = 16;
  Admission try_add(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto& n = counts_[address];
    if (n < kLimit) {
      ++n;
      return Admission::admitted;
    }
    auto& busy = busy_[address];
    if (busy >= kBusyAnswers) return Admission::dropped;
    ++busy;
    return Admission::answered_busy;
  }
  void remove(const std::string& address, Admission how) {
    std::lock_guard lock(mutex_);
    auto& counts = how == Admission::admitted ? counts_ : busy_;
    if (auto it = counts.find(address); it != counts.end() && --it->second == 0) counts.erase(it);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::size_t> counts_;
  std::map<std::string, std::size_t> busy_;
};

ConnectionsPerAddress& open_connections() {
  static ConnectionsPerAddress instance;
  return instance;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // A connection beyond its address's allowance (`answered_busy`) is answered 503 and closed.
  HttpSession(Context ctx, tcp::socket&& socket, std::string address, Admission admission)
      : ctx_(ctx),
        stream_(std::move(socket)),
        address_(std::move(address)),
        admission_(admission),
        refused_(admission != Admission::admitted) {}
  ~HttpSession() {
    stop_counting();
    end_upload();
  }

  void run() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&HttpSession::read_header, shared_from_this()));
  }

 private:
  void read_header() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The largest body anywhere (an upload); on_header narrows it once the target is known, because
    // Beast checks a Content-Length against the limit while parsing the header.
    parser_->body_limit(ctx_.services.settings.upload_limit + 1024 * 1024);
    stream_.expires_after(refused_ ? kRefusedReadTimeout : first_ ? kReadTimeout : kIdleTimeout);
    first_ = false;
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
  }

  void on_header(beast::error_code ec, std::size_t) {
    if (ec) return fail_and_close(ec);
    started_ = std::chrono::steady_clock::now();
    if (refused_) return reply_busy();
    auto& req = parser_->get();
    auto target = std::string(req.target());
    auto path = target.substr(0, target.find('?'));
    if (req.method() == http::verb::post && is_upload_path(path)) {
      // The caller is known from the headers: a body nobody may send is never read.
      if (auto refusal = upload_refusal(req)) return reply_and_close(std::move(*refusal));
      upload_counted_ = true;
      return read_upload_body();
    } else {
      // A profile photo may be up to 2 MiB, plus the multipart framing around it.
      bool photo = path == "/api/users/me/avatar" && req.method() == http::verb::post;
      auto limit = photo ? std::max<std::uint64_t>(ctx_.services.settings.body_limit, 3 * 1024 * 1024)
                         : ctx_.services.settings.body_limit;
      if (auto length = parser_->content_length(); length && *length > limit) return reply_too_large(false);
      parser_->body_limit(limit);
    }
    if (websocket::is_upgrade(req)) {
      if (target == "/events" || target.rfind("/events?", 0) == 0) {
        stream_.expires_never();
        log_request("GET", "/events", 101, started_);
        stop_counting();
        start_websocket_session(ctx_, stream_.release_socket(), parser_->release());
        return;
      }
    }
    stream_.expires_after(kReadTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
  }

  // Why an upload must not be read: no valid credential (401), or as many upload bodies are being read as
  // the server holds at once (503). Nothing when it may go ahead; it then counts as in flight.
  std::optional<http::response<http::string_body>> upload_refusal(const BeastRequest& head) {
    BeastRequest probe(head.base());
    beast::error_code peer_ec;
    auto req = to_request(probe, stream_.socket().remote_endpoint(peer_ec));
    std::optional<Identity> who;
    try {
      who = authenticate(ctx_.services, req);
    } catch (const std::exception&) {
      // A credential no longer accepted, or none that can be checked now: the body is not read either way.
    }
    if (!who) return to_beast(req, Response::error(401, "unauthenticated"), head.version(), false);
    if (!uploads_in_flight().try_add()) {
      auto res = to_beast(req, Response::error(503, "busy"), head.version(), false);
      res.set(http::field::retry_after, "1");
      return res;
    }
    return std::nullopt;
  }

  // The body goes straight to a file in the uploads folder, so a large file never sits in memory; the
  // handler reads it from there and the spooled file goes once the request is answered.
  void read_upload_body() {
    auto spooled =
        std::make_shared<SpooledBody>(ctx_.services.uploads_dir() + "/.incoming-" + random_id("", 24));
    upload_parser_.emplace(std::move(*parser_));
    parser_.reset();
    upload_parser_->body_limit(ctx_.services.settings.upload_limit + 1024 * 1024);
    beast::error_code ec;
    upload_parser_->get().body().open(spooled->path.c_str(), beast::file_mode::write_new, ec);
    if (ec) {
      std::cerr << "[http] cannot spool an upload: " << ec.message() << '\n';
      end_upload();
      upload_parser_.reset();
      Request empty;
      return write(to_beast(empty, Response::error(500, "internal"), 11, false), "POST", "/api/uploads");
    }
    spooled_ = std::move(spooled);
    stream_.expires_after(kReadTimeout);
    http::async_read(stream_, buffer_, *upload_parser_,
                     beast::bind_front_handler(&HttpSession::on_upload_read, shared_from_this()));
  }

  void on_upload_read(beast::error_code ec, std::size_t) {
    end_upload();
    auto spooled = std::move(spooled_);
    if (ec) {
      upload_parser_.reset();
      return fail_and_close(ec, true);
    }
    auto beast_req = upload_parser_->release();
    upload_parser_.reset();
    beast_req.body().close();
    beast::error_code peer_ec;
    auto req = to_request(beast_req.base(), {}, stream_.socket().remote_endpoint(peer_ec));
    req.spooled_body = std::move(spooled);
    handle(std::move(req), beast_req.version(), beast_req.keep_alive());
  }

  void reply_and_close(http::response<http::string_body> res) {
    write(std::move(res), "POST", "/api/uploads");
  }

  void end_upload() {
    if (upload_counted_) uploads_in_flight().remove();
    upload_counted_ = false;
  }

  void on_read(beast::error_code ec, std::size_t) {
    end_upload();
    if (ec) return fail_and_close(ec);
    auto beast_req = parser_->release();
    beast::error_code peer_ec;
    auto peer = stream_.socket().remote_endpoint(peer_ec);
    handle(to_request(beast_req, peer), beast_req.version(), beast_req.keep_alive());
  }

  void handle(Request req, unsigned version, bool keep_alive) {
    if (req.method == "OPTIONS") return write(preflight(req, version), "OPTIONS", "preflight");

    if (req.path == "/events/stream" && req.method == "GET") {
      auto id = realtime_identity(ctx_.services, req);
      if (!id || !realtime_origin_allowed(ctx_.services, req)) {
        auto res = to_beast(req, Response::error(401, "unauthenticated"), version, keep_alive);
        return write(std::move(res), "GET", "/events/stream");
      }
      log_request("GET", "/events/stream", 200, started_);
      std::string cors;
      if (auto origin = req.header("origin"); !origin.empty() && is_trusted_cross_origin(origin))
        cors = "Access-Control-Allow-Origin: " + origin +
               "\r\nAccess-Control-Allow-Credentials: true\r\nVary: Origin\r\n";
      stream_.expires_never();
      stop_counting();
      start_sse_session(ctx_, std::move(stream_), req, *id, cors);
      return;
    }

    std::string template_path;
    Response response;
    if (req.path.rfind("/api/", 0) == 0 || req.path == "/api") {
      if (auto* pool = pool_for(ctx_.router.work_for(req)))
        return dispatch_on_worker(*pool, std::move(req), version, keep_alive);
      auto outcome = dispatch_api(ctx_, req);
      response = std::move(outcome.response);
      template_path = outcome.path_template;
    } else if (auto file = serve_static(ctx_.services.settings, req)) {
      response = std::move(*file);
      template_path = "static";
    } else {
      response = Response::error(404, "not_found");
      template_path = "-";
    }
    answer(req, std::move(response), version, keep_alive, template_path);
  }

  void answer(const Request& req, Response response, unsigned version, bool keep_alive,
              const std::string& template_path) {
    if (!response.file_path.empty() && req.method != "HEAD") {
      beast::error_code ec;
      http::file_body::value_type file;
      file.open(response.file_path.c_str(), beast::file_mode::scan, ec);
      if (!ec) {
        http::response<http::file_body> res{static_cast<http::status>(response.status), version};
        set_answer_headers(req, response, keep_alive, res);
        res.body() = std::move(file);
        res.prepare_payload();
        return write(std::move(res), req.method, template_path);
      }
      response = Response::error(404, "not_found");
    } else if (!response.file_path.empty()) {
      // HEAD: the length the GET would send, without its body.
      std::error_code size_ec;
      auto size = std::filesystem::file_size(response.file_path, size_ec);
      auto res = to_beast(req, std::move(response), version, keep_alive);
      if (!size_ec) res.content_length(size);
      return write(std::move(res), req.method, template_path);
    }
    write(to_beast(req, std::move(response), version, keep_alive), req.method, template_path);
  }

  static Router::Outcome dispatch_api(const Context& ctx, const Request& req) {
    Services& services = ctx.services;
    return ctx.router.dispatch(req, [&services](const Request& r) {
      auto id = authenticate(services, r);
      // A cookie rides along on any request the browser makes; writes must come from our own pages.
      if (id && id->via_cookie && r.method != "GET" && r.method != "HEAD" &&
          !origin_allowed_for_cookie_write(services, r))
        throw ApiError(403, "unauthorized");
      return id;
    });
  }

  WorkerPool* pool_for(Work work) const {
    switch (work) {
      case Work::Worker:
        return &ctx_.services.password_work;
      case Work::Search:
        return &ctx_.services.search_work;
      case Work::Fetch:
        return &ctx_.services.fetch_work;
      case Work::Inline:
        break;
    }
    return nullptr;
  }

  // The handler runs on `pool` and its answer is written back on this connection's executor; nothing else
  // is read from the connection meanwhile, so answers keep their order.
  void dispatch_on_worker(WorkerPool& pool, Request req, unsigned version, bool keep_alive) {
    auto shared_req = std::make_shared<Request>(std::move(req));
    bool queued = pool.try_submit([self = shared_from_this(), shared_req, version, keep_alive] {
      auto outcome = std::make_shared<Router::Outcome>(dispatch_api(self->ctx_, *shared_req));
      asio::post(self->stream_.get_executor(), [self, shared_req, outcome, version, keep_alive] {
        self->answer(*shared_req, std::move(outcome->response), version, keep_alive, outcome->path_template);
      });
    });
    if (!queued)
      write(to_beast(*shared_req, Response::error(429, "rate_limited"), version, keep_alive),
            shared_req->method, "busy");
  }

  http::response<http::string_body> preflight(const Request& req, unsigned version) {
    http::response<http::string_body> res{http::status::no_content, version};
    auto origin = req.header("origin");
    if (is_trusted_cross_origin(origin)) {
      res.set(http::field::access_control_allow_origin, origin);
      res.set(http::field::access_control_allow_credentials, "true");
      res.set(http::field::access_control_allow_methods, "GET, POST, PATCH, PUT, DELETE");
      // Listed by name: a wildcard does not cover Authorization.
      res.set(http::field::access_control_allow_headers, "Authorization, Content-Type");
      res.set(http::field::access_control_max_age, "600");
      res.set(http::field::vary, "Origin");
    }
    res.keep_alive(true);
    res.prepare_payload();
    return res;
  }

  template <class Body>
  void write(http::response<Body> res, const std::string& method, const std::string& path_template) {
    log_request(method, path_template, res.result_int(), started_);
    auto shared = std::make_shared<http::response<Body>>(std::move(res));
    stream_.expires_after(kReadTimeout);
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](beast::error_code ec, std::size_t) {
                        if (ec || !shared->keep_alive()) return self->close();
                        self->read_header();
                      });
  }

  // Answered rather than dropped, so that a client can tell a full server from a broken one and retry.
  void reply_busy() {
    Request empty;
    auto res = to_beast(empty, Response::error(503, "busy"), 11, false);
    res.set(http::field::retry_after, "1");
    write(std::move(res), "-", "over-connection-limit");
  }

  void reply_too_large(bool upload) {
    Request empty;
    // An upload's refusal names the limit, so the client can tell its user how large a file may be.
    if (upload)
      return write(to_beast(empty,
                            Response::error(413, "file_too_large",
                                            {{"limitBytes", ctx_.services.settings.upload_limit}}),
                            11, false),
                   "POST", "/api/uploads");
    write(to_beast(empty, Response::error(413, "too_large"), 11, false), "-", "-");
  }

  // `upload`: the failure happened while reading an upload body.
  void fail_and_close(beast::error_code ec, bool upload = false) {
    if (ec == http::error::body_limit) return reply_too_large(upload || targets_upload());
    Request empty;
    if (ec == http::error::header_limit)
      return write(to_beast(empty, Response::error(431, "headers_too_large"), 11, false), "-", "-");
    // A request the parser refused (bad request line, framing, header bytes) gets an answer before the
    // connection closes; a peer that went away or timed out gets none.
    if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message &&
        ec != http::error::short_read)
      return write(to_beast(empty, Response::error(400, "bad_request"), 11, false), "-", "malformed");
    close();
  }

  // Whether the request being read is an upload; a Content-Length over the limit fails while its header
  // is read, after the request line.
  bool targets_upload() const {
    if (!parser_) return false;
    const auto& req = parser_->get();
    auto target = req.target();
    return req.method() == http::verb::post && is_upload_path(target.substr(0, target.find('?')));
  }

  void stop_counting() {
    if (counted_) open_connections().remove(address_, admission_);
    counted_ = false;
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    linger();
  }

  // Bytes the peer sent that were never read (the body behind a refused request, a request pipelined
  // behind a final answer) make the kernel reset the connection when it is closed, and a reset can throw
  // away the answer before the peer has read it. So the closing side keeps reading and dropping until the
  // peer closes too, within a short time and byte budget; the socket closes when the session is released.
  void linger() {
    stream_.expires_after(kLingerTimeout);
    stream_.async_read_some(asio::buffer(drain_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (!ec && self->drained_ < kLingerBytes) self->linger();
                            });
  }

  Context ctx_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::request_parser<http::file_body>> upload_parser_;
  std::shared_ptr<SpooledBody> spooled_;  // the upload body being written
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  bool first_ = true;
  std::string address_;
  Admission admission_;
  bool refused_;
  bool counted_ = true;
  bool upload_counted_ = false;  // this connection's upload body counts in uploads_in_flight()
  std::array<char, 4096> drain_{};
  std::size_t drained_ = 0;
};

}  // namespace

Request to_request(const BeastRequest& req, const tcp::endpoint& peer) {
  return to_request(req.base(), req.body(), peer);
}

Request to_request(const http::request_header<>& req, std::string body, const tcp::endpoint& peer) {
  Request r;
  r.method = std::string(req.method_string());
  r.raw_target = std::string(req.target());
  auto q = r.raw_target.find('?');
  r.path = percent_decode(r.raw_target.substr(0, q), false);
  if (q != std::string::npos) r.query = parse_query(std::string_view(r.raw_target).substr(q + 1));
  for (const auto& field : req) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto& slot = r.headers[name];
    slot = slot.empty() ? std::string(field.value()) : slot + ", " + std::string(field.value());
  }
  r.body = std::move(body);
  r.remote_address = peer.address().to_string();
  r.loopback_http = peer.address().is_loopback();
  return r;
}

void log_request(const std::string& method, const std::string& path_template, unsigned status,
                 std::chrono::steady_clock::time_point started) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
  static std::mutex log_mutex;
  std::lock_guard lock(log_mutex);
  std::cerr << "[http] method=" << method << " path=" << path_template << " status=" << status << " ms=" << ms
            << '\n';
}

}  // namespace brindlow::server::transport

namespace brindlow::server {

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
  Impl(boost::asio::io_context& io, Services& s, const Router& r)
      : ioc(io), ctx{s, r}, acceptor(boost::asio::make_strand(io)), backoff(acceptor.get_executor()) {}

  void accept() {
    acceptor.async_accept(
        boost::asio::make_strand(ioc),
        [self = shared_from_this()](boost::beast::error_code ec, transport::tcp::socket socket) {
          if (!self->acceptor.is_open()) return;
          if (ec == boost::asio::error::no_descriptors || ec.value() == ENFILE ||
              ec == boost::asio::error::no_buffer_space) {
            // Out of descriptors: accepting again at once would fail again at full speed. Wait for
            // connections to close instead.
            self->backoff.expires_after(std::chrono::milliseconds(200));
            self->backoff.async_wait([self](boost::beast::error_code) {
              if (self->acceptor.is_open()) self->accept();
            });
            return;
          }
          if (!ec) admit(self->ctx, std::move(socket));
          self->accept();
        });
  }

  static void admit(const transport::Context& ctx, transport::tcp::socket socket) {
    boost::beast::error_code peer_ec;
    auto address = socket.remote_endpoint(peer_ec).address().to_string();
    if (peer_ec) {
      boost::beast::error_code ignored;
      socket.close(ignored);
      return;
    }
    auto admission = transport::open_connections().try_add(address);
    if (admission == transport::Admission::dropped) {
      boost::beast::error_code ignored;
      socket.close(ignored);
      return;
    }
    std::make_shared<transport::HttpSession>(ctx, std::move(socket), std::move(address), admission)->run();
  }

  boost::asio::io_context& ioc;
  transport::Context ctx;
  transport::tcp::acceptor acceptor;
  boost::asio::steady_timer backoff;
};

HttpServer::HttpServer(boost::asio::io_context& ioc, Services& services, const Router& router)
    : impl_(std::make_shared<Impl>(ioc, services, router)) {}

HttpServer::~HttpServer() = default;

unsigned short HttpServer::start() {
  namespace asio = boost::asio;
  const auto& s = impl_->ctx.services.settings;
  auto host = s.listen_host == "localhost" ? std::string("127.0.0.1") : s.listen_host;
  transport::tcp::endpoint endpoint{asio::ip::make_address(host), s.listen_port};
  auto& a = impl_->acceptor;
  a.open(endpoint.protocol());
  a.set_option(asio::socket_base::reuse_address(true));
  a.bind(endpoint);
  a.listen(asio::socket_base::max_listen_connections);
  impl_->accept();
  return a.local_endpoint().port();
}

void HttpServer::stop() {
  boost::asio::post(impl_->acceptor.get_executor(), [impl = impl_] {
    boost::beast::error_code ignored;
    impl->backoff.cancel();
    impl->acceptor.close(ignored);
  });
  impl_->ctx.services.hub.shutdown_all();
}

}  // namespace brindlow::server
