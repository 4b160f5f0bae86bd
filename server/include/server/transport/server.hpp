#pragma once
#include <boost/asio/io_context.hpp>
#include <memory>

#include "server/app/services.hpp"
#include "server/http/router.hpp"

namespace brindlow::server {

// Owns the listening socket; every accepted connection becomes an HTTP session, which may turn into a
// WebSocket (/events) or Server-Sent Events (/events/stream) session.
class HttpServer {
 public:
  HttpServer(boost::asio::io_context& ioc, Services& services, const Router& router);
  ~HttpServer();
  // Binds and starts accepting; returns the bound port.
  unsigned short start();
  // Stops accepting and says goodbye to realtime connections.
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace brindlow::server
