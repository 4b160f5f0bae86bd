// Team billing: status, history, checkout, portal and top-ups for a team the caller belongs to; the
// provider's webhook; the stand-in provider's hosted pages; development switches for its clock and mode.
// Registered only when the server runs with billing, so that clients see 404 and hide it otherwise.
#include <sys/stat.h>

#include <boost/asio/steady_timer.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "server/app/billing_settings.hpp"
#include "server/app/validate.hpp"
#include "server/billing/billing.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// The signing key: from the configured file, or one made for this data directory on first start. Never a
// built-in value, never logged.
std::string webhook_secret(const Settings& settings) {
  const auto& configured = billing_settings().webhook_secret_file;
  auto path = configured.empty() ? settings.data_dir + "/billing-webhook.secret" : configured;
  std::ifstream in(path);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    auto secret = trim(text.str());
    if (secret.size() < 16)
      throw std::runtime_error("the billing webhook secret file holds under 16 characters");
    return secret;
  }
  if (!configured.empty()) throw std::runtime_error("cannot read --billing-webhook-secret-file");
  auto secret = random_token(32);
  auto old_mask = ::umask(077);
  std::ofstream out(path);
  out << secret << '\n';
  out.close();
  ::umask(old_mask);
  if (!out) throw std::runtime_error("cannot write the billing webhook secret into the data directory");
  return secret;
}

// Our own webhook over loopback: the listen address, with a wildcard host replaced by loopback.
std::string webhook_url(const Settings& settings) {
  auto host = settings.listen_host;
  if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(settings.listen_port) + "/api/billing/webhook";
}

// The team named by `teamId` (query or body) when the caller belongs to it; "forbidden" otherwise,
// whatever their current team is. `admin` also requires the admin role there.
std::string team_of(Services& s, const Call& c, const std::string& team_id, bool admin) {
  auto member = team_id.empty() ? std::nullopt : s.workspaces.member_of_user(team_id, c.identity().user_id);
  if (!member || (admin && member->role != "admin")) throw ApiError(403, "forbidden");
  return team_id;
}

std::string body_team(const json& body) {
  auto it = body.find("teamId");
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty() ||
      it->get<std::string>().size() > 64)
    throw ApiError(400, "validation", {{"field", "teamId"}});
  return it->get<std::string>();
}

Response page_answer(const StandInProvider::PageAnswer& a) {
  if (!a.redirect.empty()) {
    auto r = Response::redirect(a.redirect);
    r.status = 303;
    return r;
  }
  return Response::html(a.html, a.status).with_header("Cache-Control", "no-store");
}

// One billing side per process. Its event sender outlives the server's connections and joins at exit.
struct BillingParts {
  std::unique_ptr<WebhookSender> webhooks;
  std::unique_ptr<BillingService> service;
};
BillingParts& parts() {
  static BillingParts held;
  return held;
}

void schedule_ticks(BillingService& billing, std::shared_ptr<boost::asio::steady_timer> timer) {
  timer->expires_after(std::chrono::seconds(60));
  timer->async_wait([&billing, timer](const boost::system::error_code& ec) {
    if (ec) return;
    billing.settle_all();
    schedule_ticks(billing, timer);
  });
}

}  // namespace

BillingService* billing_service() {
  return parts().service.get();
}

void add_billing_routes(Router& r, Services& s) {
  if (billing_settings().provider != "standin") return;
  auto secret = webhook_secret(s.settings);
  auto& held = parts();
  held.webhooks =
      std::make_unique<WebhookSender>(webhook_url(s.settings), secret, billing_settings().webhook_delay_ms);
  auto standin = std::make_unique<StandInProvider>(s.db, s.settings.public_origin, *held.webhooks);
  auto* pages = standin.get();
  held.service = std::make_unique<BillingService>(s, std::move(standin), secret);
  auto* billing = held.service.get();
  schedule_ticks(*billing, std::make_shared<boost::asio::steady_timer>(s.executor));

  r.add("GET", "/api/billing/status", Access::User, [&s, billing](Call& c) {
    auto team = team_of(s, c, c.req.query_param("teamId").value_or(""), false);
    auto member = s.workspaces.member_of_user(team, c.identity().user_id);
    return Response::json_body(billing->status(team, member && member->role == "admin"));
  });

  r.add("GET", "/api/billing/history", Access::User, [&s, billing](Call& c) {
    auto team = team_of(s, c, c.req.query_param("teamId").value_or(""), true);
    return Response::json_body(billing->history(team, c.req.query_param("cursor")));
  });

  r.add("POST", "/api/billing/checkout", Access::User, [&s, billing](Call& c) {
    auto body = c.body();
    auto team = team_of(s, c, body_team(body), true);
    auto start_now = body.find("startNow");
    if (start_now != body.end() && !start_now->is_boolean())
      throw ApiError(400, "validation", {{"field", "startNow"}});
    bool now = start_now != body.end() && start_now->get<bool>();
    return Response::json_body({{"url", billing->checkout(team, now)}});
  });

  r.add("POST", "/api/billing/portal", Access::User, [&s, billing](Call& c) {
    auto team = team_of(s, c, body_team(c.body()), true);
    return Response::json_body({{"url", billing->portal(team)}});
  });

  r.add("POST", "/api/billing/topup", Access::User, [&s, billing](Call& c) {
    auto body = c.body();
    auto team = team_of(s, c, body_team(body), true);
    auto pack = body.find("pack");
    if (pack == body.end() || !pack->is_number_integer() ||
        (pack->get<std::int64_t>() != 5 && pack->get<std::int64_t>() != 10 &&
         pack->get<std::int64_t>() != 20))
      throw ApiError(400, "validation", {{"field", "pack"}});
    return Response::json_body({{"url", billing->topup(team, pack->get<std::int64_t>())}});
  });

  // The provider's events. The signature covers the raw bytes; a bad or old signature changes nothing.
  r.add("POST", "/api/billing/webhook", Access::Public, [&s, billing](Call& c) {
    auto check = verify_webhook_signature(billing->webhook_secret(), c.req.header("brindlow-signature"),
                                          c.req.body, now_ms() / 1000);
    if (check != SignatureCheck::ok) {
      std::cerr << "[billing] webhook refused: "
                << (check == SignatureCheck::stale ? "timestamp outside the tolerance" : "bad signature")
                << '\n';
      throw ApiError(400, "bad_signature");
    }
    json event = json::parse(c.req.body, nullptr, false);
    if (!event.is_object()) throw ApiError(400, "validation");
    bool applied = billing->apply_event(event);
    return Response::json_body({{"received", true}, {"applied", applied}});
  });

  // The stand-in's hosted pages. Posts come only from the page itself (same origin).
  r.add("GET", "/api/pay/checkout/{id}", Access::Public,
        [pages](Call& c) { return page_answer(pages->checkout_page(c.param("id"))); });
  r.add("POST", "/api/pay/checkout/{id}", Access::Public, [&s, pages](Call& c) {
    if (!origin_allowed_for_cookie_write(s, c.req)) throw ApiError(403, "forbidden");
    return page_answer(pages->checkout_post(c.param("id"), parse_query(c.req.body)));
  });
  r.add("GET", "/api/pay/portal/{id}", Access::Public,
        [pages](Call& c) { return page_answer(pages->portal_page(c.param("id"))); });
  r.add("POST", "/api/pay/portal/{id}", Access::Public, [&s, pages](Call& c) {
    if (!origin_allowed_for_cookie_write(s, c.req)) throw ApiError(403, "forbidden");
    return page_answer(pages->portal_post(c.param("id"), parse_query(c.req.body)));
  });
  r.add("GET", "/api/pay/receipts/{id}", Access::Public,
        [pages](Call& c) { return page_answer(pages->receipt_page(c.param("id"))); });

  if (!s.settings.dev) return;
  // Moves the caller's current team's billing clock forward and applies what falls due.
  r.add("POST", "/api/dev/billing/advance", Access::User, [&s, billing](Call& c) {
    auto body = c.body();
    auto days = body.find("days");
    if (days == body.end() || !days->is_number_integer() || days->get<std::int64_t>() < 0 ||
        days->get<std::int64_t>() > 400)
      throw ApiError(400, "validation", {{"field", "days"}});
    auto team =
        body.contains("teamId") ? team_of(s, c, body_team(body), true) : require_admin(c).workspace_id;
    billing->advance(team, days->get<std::int64_t>());
    return Response::json_body(billing->status(team, true));
  });
  // What the status leaves out (amounts owed, failed attempts), for tests that wait on an event.
  r.add("GET", "/api/dev/billing/account", Access::User, [&s, billing](Call& c) {
    auto team = team_of(s, c, c.req.query_param("teamId").value_or(""), true);
    return Response::json_body(billing->account_details(team));
  });
  // Sets the caller's team's credit, so that tests can show the order in which spend draws it.
  r.add("POST", "/api/dev/billing/credit", Access::User, [&s, billing](Call& c) {
    auto body = c.body();
    auto team = team_of(s, c, body_team(body), true);
    auto amount = [&](const char* field) {
      auto it = body.find(field);
      if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0)
        throw ApiError(400, "validation", {{"field", field}});
      return it->get<std::int64_t>();
    };
    billing->set_credit(team, amount("includedMicro"), amount("balanceMicro"));
    return Response::json_body(billing->status(team, true));
  });
  r.add("POST", "/api/dev/billing/provider", Access::User, [pages](Call& c) {
    auto mode = text_field(c.body(), "mode", 10);
    if (mode != "ok" && mode != "down" && mode != "timeout")
      throw ApiError(400, "validation", {{"field", "mode"}});
    pages->set_mode(mode);
    return Response::no_content();
  });
}

}  // namespace brindlow::server
