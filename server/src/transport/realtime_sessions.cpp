// The realtime connections: WebSocket (/events) and Server-Sent Events (/events/stream). Both share the
// protocol core below: hello, replay from a cursor, subscriptions, pings, one write in flight with a
// bounded queue, and close 4401 when the session behind them ends.
#include <algorithm>
#include <deque>
#include <iostream>

#include "internal.hpp"
#include "server/app/agent_activity.hpp"
#include "server/handlers/routes.hpp"
#include "server/http/log_text.hpp"
#include "server/transport/client_frames.hpp"

namespace brindlow::server::transport {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxQueuedFrames = 2048;
// 4401 lies in the 4000-4999 range that WebSocket leaves to applications, while the 10xx values
// below are registered codes.
constexpr unsigned short kCloseUnauthorized = 4401;
constexpr unsigned short kCloseOverloaded = 1013;
constexpr unsigned short kCloseRestart = 1012;
constexpr unsigned short kCloseProtocolError = 1002;
constexpr unsigned short kCloseInternalError = 1011;
// The person left the team this connection follows: the client reconnects into the team it is in now.
constexpr unsigned short kCloseMembershipEnded = 4403;

// Whether `event` takes this viewer out of the team it follows. Every node fans each event out to its
// own connections, so a removal made on one node closes the person's connections on all of them.
bool ends_membership(const Viewer& viewer, const OutboundEvent& event) {
  // The cheap type and id checks come first, so the text is parsed only for an event that names
  // this viewer.
  if (event.type != "membership.revoked" || viewer.member_id.empty()) return false;
  const auto& ids = event.scope.member_ids;
  if (std::find(ids.begin(), ids.end(), viewer.member_id) == ids.end()) return false;
  // Passing false makes a parse failure yield a discarded value instead of an exception. That
  // value is not an object, so unreadable text counts as no removal.
  auto frame = json::parse(event.text, nullptr, false);
  return frame.is_object() && frame.value("scope", "") == "workspace";
}

// Builds a frame for one connection, with zero for both numbers and an empty scope. Callers hand
// it straight to enqueue, so it never passes through the hub or visible_to.
std::shared_ptr<const OutboundEvent> local_frame(const json& event) {
  return encode_event(0, 0, EventScope{}, event);
}

// Holds the queue and closing state, while a subclass supplies the writing and closing of its
// transport. Frames go through enqueue, write_next and write_frame, and the subclass reports
// completion to on_written, which starts the next one. An instance must be owned by a shared_ptr
// before use, because the handlers keep it alive through shared_from_this.
class RealtimeSession : public RealtimeSink, public std::enable_shared_from_this<RealtimeSession> {
 public:
  RealtimeSession(Context ctx, asio::any_io_executor executor, Identity id)
      : ctx_(ctx), strand_(std::move(executor)), ping_timer_(strand_) {
    viewer_.session_id = id.session_id;
    viewer_.user_id = id.user_id;
    viewer_.member_id = id.member_id;
    viewer_.workspace_id = id.workspace_id;
    viewer_.spectator = id.spectator;
  }

  const std::string& session_id() const override { return viewer_.session_id; }
  const std::string& member_id() const override { return viewer_.member_id; }

  void deliver(std::shared_ptr<const OutboundEvent> event) override {
    asio::post(strand_, [self = shared_from_this(), event] {
      // Visibility is judged here, when the posted handler runs, so it uses the subscriptions of
      // that moment and not those at the time of the deliver call.
      if (self->closing_ || !visible_to(self->viewer_, *event)) return;
      // The event is queued before finish because enqueue drops frames once closing_ is set. The
      // client therefore gets the revocation itself before the close.
      self->enqueue(event);
      if (ends_membership(self->viewer_, *event)) self->finish(kCloseMembershipEnded, "membership ended");
    });
  }
  void revoke() override {
    asio::post(strand_, [self = shared_from_this()] { self->finish(kCloseUnauthorized, "unauthorized"); });
  }
  void shutdown() override {
    asio::post(strand_, [self = shared_from_this()] { self->finish(kCloseRestart, "server stopping"); });
  }

 protected:
  // Runs on the strand once the transport is open: hello, replay, presence snapshot, pings.
  void begin(const std::optional<std::string>& cursor_text, bool list_all_visible) {
    auto& s = ctx_.services;
    // Spectators and identities without a member id get the public list only.
    auto conversations = viewer_.spectator || viewer_.member_id.empty()
                             ? s.conversations.list_public(viewer_.workspace_id)
                             : s.conversations.list_for_member(viewer_.workspace_id, viewer_.member_id);
    json subscribed = json::array();
    for (const auto& c : conversations) {
      subscribed.push_back(c.conversation.id);
      // WebSocket passes false, so there this loop only fills the list for hello, and
      // viewer_.subscriptions is left to client frames.
      if (list_all_visible) viewer_.subscriptions.insert(c.conversation.id);
    }
    // insert(id).second is true only for a new id, which keeps hello free of duplicates: with a
    // and b already inserted and public channels b and c, only c is appended.
    if (list_all_visible && !viewer_.spectator)
      for (const auto& id : s.conversations.public_channel_ids(viewer_.workspace_id))
        if (viewer_.subscriptions.insert(id).second) subscribed.push_back(id);
    // Attaching must come before hello and the replay, since both use attachment.newest: hello
    // reports it as the cursor and replay takes it as its last argument.
    auto attachment = s.hub.attach(shared_from_this(), viewer_.workspace_id);
    attached_ = true;
    json rt = {{"v", 1}, {"resume", true}, {"workspaceId", viewer_.workspace_id}};
    if (attachment.newest) rt["cursor"] = attachment.newest->text();
    enqueue(local_frame({{"type", "hello"},
                         {"memberId", viewer_.member_id},
                         {"userId", viewer_.user_id},
                         {"subscribedConversations", subscribed},
                         {"rt", rt}}));
    if (cursor_text) {
      // A cursor that does not parse is not an error for the connection. It becomes a failed
      // replay with reason unknown_cursor and takes the resync branch.
      auto from = Cursor::parse(*cursor_text);
      auto replay = from ? s.hub.replay(viewer_.workspace_id, *from, attachment.newest)
                         : EventHub::Replay{false, "unknown_cursor", {}};
      if (replay.ok) {
        // Counts visible events only: if the hub returns five and the viewer may see three,
        // replayed is 3.
        std::uint64_t sent = 0;
        for (const auto& e : replay.events)
          if (visible_to(viewer_, *e)) {
            enqueue(e);
            ++sent;
          }
        // The reported cursor also moves past events the viewer could not see. Without a newest
        // position the client gets its own cursor back.
        auto cursor = attachment.newest ? attachment.newest->text() : from->text();
        enqueue(local_frame({{"type", "resume.ok"}, {"replayed", sent}, {"cursor", cursor}}));
      } else {
        json resync = {{"type", "resume.resync"}, {"reason", replay.reason}};
        if (attachment.newest) resync["cursor"] = attachment.newest->text();
        enqueue(local_frame(resync));
      }
    }
    for (const auto& member : attachment.online_members)
      enqueue(local_frame({{"type", "presence.update"}, {"memberId", member}, {"status", "online"}}));
    enqueue(local_frame(runs_snapshot_event(s, viewer_.workspace_id)));
    schedule_ping();
  }

  // A client message: only subscriptions exist, checked against what the viewer may see. Whatever the
  // client sent, only this connection can be closed by it.
  void on_client_text(std::string_view text) {
    // Reads go on while queued frames drain, so text can still arrive after finish. It is ignored.
    if (closing_) return;
    ClientFrameOutcome outcome;
    try {
      // The callback is asked about a conversation id with this viewer's workspace and member, so
      // the frame parser needs no access to services.
      outcome = apply_client_frame(text, viewer_.subscriptions, [this](const std::string& id) {
        return ctx_.services.conversations.can_view(id, viewer_.workspace_id, viewer_.member_id);
      });
    } catch (const std::exception& e) {
      std::cerr << "[realtime] subscription check failed: " << log_safe(e.what()) << '\n';
      // Without this catch the exception would leave the read handler and surface in the thread
      // running the io_context.
      return finish(kCloseInternalError, "server error");
    }
    if (outcome == ClientFrameOutcome::ProtocolError) finish(kCloseProtocolError, "malformed frame");
  }

  void enqueue(std::shared_ptr<const OutboundEvent> frame) {
    if (closing_) return;
    // The frame being written stays at the front until its write completes, so it counts towards
    // the limit.
    if (queue_.size() >= kMaxQueuedFrames) {
      // A reader this far behind reconnects and replays from its cursor instead.
      return finish(kCloseOverloaded, "too slow");
    }
    queue_.push_back(std::move(frame));
    // Taken when the frame is queued, not when it is written. schedule_ping measures silence from
    // this time.
    last_sent_ = std::chrono::steady_clock::now();
    // Beast allows one outstanding write per WebSocket stream. While writing_ is set, the frame
    // waits for on_written to reach it.
    if (!writing_) write_next();
  }

  void write_next() {
    if (queue_.empty()) {
      writing_ = false;
      // This is the delayed half of finish: when a write was in flight at that moment, the
      // transport closes here once the queue has drained.
      if (closing_) close_transport(close_code_, close_reason_);
      return;
    }
    writing_ = true;
    write_frame(queue_.front());
  }

  void on_written(beast::error_code ec) {
    if (ec) return on_transport_closed();
    queue_.pop_front();
    write_next();
  }

  void schedule_ping() {
    ping_timer_.expires_after(ping_every());
    ping_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      // Cancelling the timer reports an error here. closing_ is checked too, because a handler
      // that was already due when cancel ran arrives without one.
      if (ec || self->closing_) return;
      // Pings only a quiet connection. With a 30 second interval the threshold is 29.5: a frame
      // queued 20 seconds ago skips this round, and the next check finds 50 seconds and pings.
      // Silence can thus last almost two intervals.
      if (std::chrono::steady_clock::now() - self->last_sent_ >=
          self->ping_every() - std::chrono::milliseconds(500))
        self->enqueue(local_frame({{"type", "ping"}}));
      self->schedule_ping();
    });
  }

  std::chrono::seconds ping_every() const {
    return std::chrono::seconds(ctx_.services.settings.ping_interval_sec);
  }

  // Ends the connection after the frames already queued.
  void finish(unsigned short code, const char* reason) {
    // The first caller decides the code and reason; later calls change nothing.
    if (closing_) return;
    say_goodbye(code);
    // From here enqueue refuses new frames, so the queue can only shrink and the close is reached.
    closing_ = true;
    close_code_ = code;
    close_reason_ = reason;
    ping_timer_.cancel();
    if (!writing_) close_transport(code, reason);
  }

  // Reached from both failed reads and failed writes, possibly once for each. attached_ makes sure
  // the hub is told only once, and a session that failed before begin is not detached at all.
  void on_transport_closed() {
    closing_ = true;
    ping_timer_.cancel();
    queue_.clear();
    if (attached_) {
      attached_ = false;
      ctx_.services.hub.detach(this, viewer_.workspace_id);
    }
  }

  virtual void write_frame(const std::shared_ptr<const OutboundEvent>& frame) = 0;
  virtual void close_transport(unsigned short code, const std::string& reason) = 0;
  virtual void say_goodbye(unsigned short) {}

  Context ctx_;
  // Must stay declared before ping_timer_, which the constructor builds from it.
  asio::strand<asio::any_io_executor> strand_;
  Viewer viewer_;

 private:
  asio::steady_timer ping_timer_;
  std::deque<std::shared_ptr<const OutboundEvent>> queue_;
  bool writing_ = false;
  bool closing_ = false;
  bool attached_ = false;
  unsigned short close_code_ = 1000;
  std::string close_reason_;
  std::chrono::steady_clock::time_point last_sent_ = std::chrono::steady_clock::now();
};

// ---- WebSocket

class WebSocketSession : public RealtimeSession {
 public:
  // The base class is initialised first, so the executor is read from ws before ws_ takes the
  // stream over.
  WebSocketSession(Context ctx, websocket::stream<beast::tcp_stream>&& ws, Identity id, bool binary)
      : RealtimeSession(ctx, ws.get_executor(), std::move(id)), ws_(std::move(ws)), binary_(binary) {}

  // Kept apart from the constructor because shared_from_this works only once a shared_ptr owns the
  // object.
  void start(std::optional<std::string> cursor) {
    asio::dispatch(strand_, [self = std::static_pointer_cast<WebSocketSession>(shared_from_this()), cursor] {
      self->begin(cursor, false);
      self->read();
    });
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = std::static_pointer_cast<WebSocketSession>(shared_from_this())](
                                beast::error_code ec, std::size_t) {
      if (ec) return self->on_transport_closed();
      // Binary messages from the client are read and dropped.
      if (self->ws_.got_text()) self->on_client_text(beast::buffers_to_string(self->buffer_.data()));
      // async_read appends to the buffer, so without this the next message would be handed on with
      // the previous one in front of it.
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  void write_frame(const std::shared_ptr<const OutboundEvent>& frame) override {
    // The flag applies to the message about to be sent and must match the encoding picked on the
    // next line.
    ws_.binary(binary_);
    const std::string& data = binary_ ? frame->binary : frame->text;
    // asio::buffer does not own the bytes, so the handler holds the frame until the write
    // completes.
    ws_.async_write(asio::buffer(data),
                    [self = std::static_pointer_cast<WebSocketSession>(shared_from_this()), frame](
                        beast::error_code ec, std::size_t) { self->on_written(ec); });
  }

  void close_transport(unsigned short code, const std::string& reason) override {
    // The handler only keeps the session alive. Detaching from the hub is left to the pending
    // read, which fails once the connection closes.
    ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason),
                    [self = shared_from_this()](beast::error_code) {});
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  bool binary_;
};

// ---- Server-Sent Events

class SseSession : public RealtimeSession {
 public:
  SseSession(Context ctx, beast::tcp_stream&& stream, Identity id)
      : RealtimeSession(ctx, stream.get_executor(), std::move(id)), stream_(std::move(stream)) {}

  void start(std::optional<std::string> cursor, std::string cors) {
    asio::dispatch(strand_, [self = std::static_pointer_cast<SseSession>(shared_from_this()), cursor, cors] {
      // No Content-Length is sent, so the body lasts until the connection closes. cors is inserted
      // as it stands and must be empty or whole header lines, each ending in \r\n, because the
      // \r\n after it ends the head.
      auto head = std::make_shared<std::string>(
          "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
          "X-Accel-Buffering: no\r\nConnection: close\r\n" +
          cors + "\r\n");
      asio::async_write(self->stream_, asio::buffer(*head),
                        [self, head, cursor](beast::error_code ec, std::size_t) {
                          if (ec) return self->on_transport_closed();
                          // The stream cannot carry subscriptions, so it starts subscribed to everything
                          // visible.
                          self->begin(cursor, true);
                          self->watch_peer();
                        });
    });
  }

 private:
  // Nothing is expected from the client; a read completing means it went away.
  void watch_peer() {
    // Bytes that do arrive are overwritten by the next read. Only an error ends the loop and
    // detaches the session, including the error caused by close_transport.
    stream_.async_read_some(
        asio::buffer(sink_),
        [self = std::static_pointer_cast<SseSession>(shared_from_this())](beast::error_code ec, std::size_t) {
          if (ec) return self->on_transport_closed();
          self->watch_peer();
        });
  }

  void write_frame(const std::shared_ptr<const OutboundEvent>& frame) override {
    // The blank line ends the event for the client, and the text must hold no line break, or the
    // rest would fall outside the data field. The joined string is new, so the handler owns it
    // during the write.
    auto text = std::make_shared<std::string>("data: " + frame->text + "\n\n");
    asio::async_write(stream_, asio::buffer(*text),
                      [self = std::static_pointer_cast<SseSession>(shared_from_this()), text](
                          beast::error_code ec, std::size_t) { self->on_written(ec); });
  }

  void say_goodbye(unsigned short code) override { enqueue(local_frame({{"type", "bye"}, {"code", code}})); }

  // An event stream has no close frame, so the code and reason go unused and the client just sees
  // the connection end.
  void close_transport(unsigned short, const std::string&) override {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  std::array<char, 256> sink_{};
};

}  // namespace

std::optional<Identity> realtime_identity(Services& s, const Request& req) {
  // A ticket settles the matter: if it is refused, the cookie is not tried.
  if (auto ticket = req.query_param("ticket")) {
    auto grant = s.tickets.redeem("ws", *ticket);
    if (!grant) return std::nullopt;
    // The session may have ended after the ticket was issued, so it is looked up again.
    auto session = s.accounts.find_session_by_id(grant->session_id);
    if (!session) return std::nullopt;
    return identity_for_session(s, *session, false);
  }
  try {
    auto id = authenticate(s, req);
    if (id && !id->via_cookie) return std::nullopt;  // bearer headers cannot be sent by browsers here
    return id;
  } catch (const ApiError&) {
    return std::nullopt;
  }
}

bool realtime_origin_allowed(const Services& s, const Request& req) {
  auto origin = req.header("origin");
  if (origin.empty() || is_trusted_cross_origin(origin) || origin == s.settings.public_origin) return true;
  auto host = req.header("host");
  // Host includes any non-default port, so the port has to match as well; either scheme is
  // accepted.
  return origin == "http://" + host || origin == "https://" + host;
}

void start_websocket_session(Context ctx, tcp::socket socket, BeastRequest beast_req) {
  // With an error code, remote_endpoint returns an empty endpoint instead of throwing when the
  // peer has already gone.
  beast::error_code peer_ec;
  auto req = to_request(beast_req, socket.remote_endpoint(peer_ec));
  if (!realtime_origin_allowed(ctx.services, req)) {
    // A page from another site must not ride on the user's cookie: refuse before the handshake.
    auto res =
        std::make_shared<http::response<http::string_body>>(http::status::forbidden, beast_req.version());
    res->set(http::field::content_type, "application/json");
    res->body() = R"({"error":"origin_not_allowed"})";
    res->prepare_payload();
    // The handler owns socket and response, so both last until the write ends, and releasing them
    // closes the connection.
    auto sock = std::make_shared<tcp::socket>(std::move(socket));
    http::async_write(*sock, *res, [sock, res](beast::error_code, std::size_t) {});
    return;
  }
  auto identity = realtime_identity(ctx.services, req);
  websocket::stream<beast::tcp_stream> ws(std::move(socket));
  ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  // A message above 65536 bytes makes the read fail, which ends the session through
  // on_transport_closed.
  ws.read_message_max(64 * 1024);
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(http::field::server, "brindlow-server"); }));
  auto shared_ws = std::make_shared<websocket::stream<beast::tcp_stream>>(std::move(ws));
  // Binary is the default: a missing format or any value other than json selects it.
  bool binary = req.query_param("format").value_or("") != "json";
  auto cursor = req.query_param("cursor");
  shared_ws->async_accept(beast_req, [ctx, shared_ws, identity, binary, cursor](beast::error_code ec) {
    if (ec) return;
    // Refused only after the handshake, because browser scripts can read a close code but not the
    // HTTP status of a failed upgrade.
    if (!identity) {
      shared_ws->async_close(
          websocket::close_reason(static_cast<websocket::close_code>(kCloseUnauthorized), "unauthorized"),
          [shared_ws](beast::error_code) {});
      return;
    }
    auto session = std::make_shared<WebSocketSession>(ctx, std::move(*shared_ws), *identity, binary);
    session->start(cursor);
  });
}

void start_sse_session(Context ctx, beast::tcp_stream stream, const Request& req, Identity identity,
                       std::string cors_header) {
  // Checks neither identity nor origin; the caller must have done so. The cursor is copied out of
  // req here, so req need not outlive this call.
  auto session = std::make_shared<SseSession>(ctx, std::move(stream), std::move(identity));
  session->start(req.query_param("cursor"), std::move(cors_header));
}

}  // namespace brindlow::server::transport
