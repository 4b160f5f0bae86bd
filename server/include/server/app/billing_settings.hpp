#pragma once
// Options of the server's commercial side: team billing and the operators of the service. Kept apart from
// Settings so that the core server does not depend on them; parse_options fills them in once at start,
// before any thread runs, and they are only read afterwards.
#include <string>
#include <vector>

namespace brindlow::server {

struct BillingSettings {
  std::string provider;                // "standin": team billing through the stand-in provider; empty: off
  std::string webhook_secret_file;     // empty: DATA_DIR/billing-webhook.secret, made on first start
  unsigned webhook_delay_ms = 1000;    // how long the stand-in waits before sending an event
  std::vector<std::string> operators;  // e-mail addresses of the service's operators (the console)
  std::string operator_mail;           // where sign-up and billing notices go; empty: none are queued
};

BillingSettings& billing_settings();

}  // namespace brindlow::server
