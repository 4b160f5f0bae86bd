// brindlow-server: process entry. Parses options, opens the data directory, seeds the demo when asked,
// serves until SIGINT or SIGTERM, then stops cleanly.
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/app/demo.hpp"
#include "server/app/services.hpp"
#include "server/db/data_copy.hpp"
#include "server/handlers/routes.hpp"
#include "server/transport/server.hpp"
#include "server/util/crypto.hpp"

namespace {

// Every connection holds a descriptor: use all the system allows, so that the soft default does not
// refuse clients while the hard limit has room.
void raise_descriptor_limit() {
  rlimit limit{};
  // Nothing to do when the soft limit already equals the hard one. A failed raise below is only
  // reported, and startup goes on with the old limit.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::cerr << "[server] could not raise the descriptor limit\n";
}

// brindlow-server migrate-data --from sqlite:PATH --to postgres://…
int migrate_data(int argc, char** argv) {
  using namespace brindlow::server;
  std::string from, to;
  // Starts at 2 because argv[1] is the subcommand itself. An option given last, without its value,
  // falls through to the unknown-argument branch.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--from" || a == "--to") && i + 1 < argc) {
      (a == "--from" ? from : to) = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::cout << "Usage: brindlow-server migrate-data --from sqlite:DIR/brindlow.db --to postgres://…\n"
                   "Copies every table into an empty PostgreSQL database, keeping ids and cursors. Stop the\n"
                   "server first; uploads stay in DIR/uploads (start the new server with --data-dir DIR).\n";
      return 0;
    } else {
      std::cerr << "migrate-data: unknown argument " << a << " (see --help)\n";
      return 2;
    }
  }
  // rfind with position 0 tests for a prefix only. An option that was left out is an empty string,
  // fails the test and ends in exit code 2.
  if (from.rfind("sqlite:", 0) != 0 ||
      (to.rfind("postgres://", 0) != 0 && to.rfind("postgresql://", 0) != 0)) {
    std::cerr << "migrate-data: needs --from sqlite:PATH and --to postgres://… (see --help)\n";
    return 2;
  }
  try {
    Database source(from);
    Database target(to);
    std::int64_t total = 0;
    for (const auto& [table, rows] : copy_database(source, target)) {
      std::cout << "  " << table << ": " << rows << "\n";
      total += rows;
    }
    std::cout << "[migrate-data] copied " << total << " rows" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "[migrate-data] failed, nothing was written: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brindlow::server;
  // Handled before parse_options, so the subcommand's own arguments never reach the server's
  // option parser.
  if (argc > 1 && std::string(argv[1]) == "migrate-data") return migrate_data(argc, argv);
  auto parsed = parse_options(argc, argv);
  // No settings means there is nothing to serve: an error goes to stderr with exit code 2, any
  // other message to stdout with exit code 0.
  if (!parsed.settings) {
    (parsed.error ? std::cerr : std::cout) << parsed.message << '\n';
    return parsed.error ? 2 : 0;
  }
  raise_descriptor_limit();
  try {
    crypto_init();
    // The context is declared before the services, router, server and timers, so it is destroyed
    // after them.
    boost::asio::io_context ioc{static_cast<int>(parsed.settings->threads)};
    Services services(*parsed.settings, ioc.get_executor());
    if (services.settings.demo) seed_demo(services, std::cout);
    if (!services.settings.public_workspace.empty()) apply_public_workspace(services);
    install_demo_bot(services);
    Router router;
    register_routes(router, services);
    HttpServer server(ioc, services, router);
    auto port = server.start();
    std::cout << "[server] listening on " << services.settings.listen_host << ":" << port << " (origin "
              << services.settings.public_origin << ")" << std::endl;

    boost::asio::signal_set signals(ioc, SIGINT, SIGTERM);
    boost::asio::steady_timer grace(ioc);
    // Waits for one signal only. The lambdas capture locals of main by reference, which holds
    // because main stays in run and join until the loop has ended.
    signals.async_wait([&](const boost::system::error_code&, int sig) {
      std::cout << "[server] signal " << sig << ", stopping" << std::endl;
      server.stop();
      // Give goodbyes a moment to leave, then stop the loop.
      grace.expires_after(std::chrono::milliseconds(300));
      // stop() makes run() return in every thread even while connections still have work pending.
      grace.async_wait([&](const boost::system::error_code&) { ioc.stop(); });
    });

    std::vector<std::thread> pool;
    // Counts from 1 because the main thread also runs the loop: with threads = 4, three are
    // started here. Handlers can therefore run in parallel.
    for (unsigned i = 1; i < services.settings.threads; ++i) pool.emplace_back([&ioc] { ioc.run(); });
    ioc.run();
    // A std::thread destroyed while still joinable ends the process, and the workers use ioc, so
    // they are joined before anything is torn down.
    for (auto& t : pool) t.join();
    std::cout << "[server] stopped" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "[server] fatal: " << e.what() << '\n';
    return 1;
  }
}
