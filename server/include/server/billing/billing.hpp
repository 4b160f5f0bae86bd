#pragma once
// Team billing: a per-seat chat plan with included AI credit, bought credit packs, and the state machine
// trial → grace → expired, or active ⇄ past_due once someone pays. Payments happen on a provider's hosted
// pages; the provider tells us what happened through signed webhook events, and only those events move
// money or state here. The provider is an interface so that a real one can take the stand-in's place.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brindlow::server {

class Database;
class Router;
struct Services;

// Registers the billing routes when the server bills teams (billing_settings().provider); otherwise none,
// so clients see 404 and hide billing.
void add_billing_routes(Router& r, Services& s);

class BillingService;
// The process's billing side once the routes are registered; null when the server does not bill teams.
BillingService* billing_service();

// Whether the team pays for its plan now: active, or past due while its renewal is still retried. Such a
// team cannot go with an account that is deleted (the subscription would be orphaned at the provider).
bool subscription_in_force(Database& db, const std::string& team_id);

constexpr std::int64_t kMicroPerUsd = 1'000'000;
constexpr std::int64_t kBillingDayMs = 24LL * 3600 * 1000;

struct BillingPrices {
  std::int64_t seat_price_micro = 8 * kMicroPerUsd;
  std::int64_t included_per_seat_micro = 2 * kMicroPerUsd;
  std::int64_t starter_grant_micro = 5 * kMicroPerUsd;
  int trial_days = 14;
  int bots_trial_days = 7;
  int grace_days = 7;
};

// ---- pure rules (unit-tested)

// What a seat change costs for the rest of a period: price × Δseats × remaining / period, rounded to the
// cent in the customer's favour (a charge rounds down, a credit rounds up in size). Nothing outside the
// period.
std::int64_t prorate_micro(std::int64_t per_seat_micro, std::int64_t seat_delta, std::int64_t remaining_ms,
                           std::int64_t period_ms);
// The same instant one calendar month later (UTC), the day clamped to the month's last day (31 Jan → 28/29
// Feb).
std::int64_t add_months(std::int64_t ms, int months);
// Days after a renewal at which failed payments are tried again; after the last one the plan ends.
const std::vector<int>& renewal_retry_days();

// Header value "t=<unix seconds>,v1=<hex HMAC-SHA256(secret, t + "." + body)>".
std::string webhook_signature(const std::string& secret, std::int64_t unix_seconds, const std::string& body);
enum class SignatureCheck { ok, malformed, mismatch, stale };
// Checks the raw body against the header in constant time and refuses timestamps more than `tolerance_s`
// away from now (a replayed delivery).
SignatureCheck verify_webhook_signature(const std::string& secret, const std::string& header,
                                        const std::string& body, std::int64_t now_s,
                                        std::int64_t tolerance_s = 300);

// How a test card behaves on the stand-in's hosted page.
enum class TestCard { pays, declined, insufficient_funds, fails_renewals, needs_authorisation, unknown };
TestCard test_card(const std::string& digits);

// ---- the provider

struct CheckoutOrder {
  std::string team_id;
  std::string kind;  // "subscription" or "topup"
  std::int64_t amount_micro = 0;
  std::int64_t pack = 0;
  bool start_now = false;
  std::string order_key;  // the same intent reuses an open session
};

struct RenewalCharge {
  std::string team_id;
  std::string customer_id;
  std::int64_t amount_micro = 0;
  std::int64_t period_start = 0;  // the period being paid for (team clock)
  std::int64_t attempt = 1;
  std::string key;  // charged at most once per key
};

// The provider could not be reached, or did not answer in time (whether it acted is unknown).
struct ProviderUnavailable : std::runtime_error {
  explicit ProviderUnavailable(bool no_answer)
      : std::runtime_error(no_answer ? "timeout" : "down"), timed_out(no_answer) {}
  bool timed_out;
};

class PaymentProvider {
 public:
  virtual ~PaymentProvider() = default;
  // A hosted page where the team pays for `order`; an open, unexpired session for the same order is
  // reused. Returns its URL.
  virtual std::string open_checkout(const CheckoutOrder& order) = 0;
  // A hosted page where the team's customer cancels, resumes or changes card.
  virtual std::string open_portal(const std::string& team_id, const std::string& customer_id) = 0;
  // Payments of subscription checkouts completed in the last `window_ms` (to tell "being confirmed").
  virtual std::vector<std::string> recent_paid_checkouts(const std::string& team_id,
                                                         std::int64_t window_ms) = 0;
  // Charges a saved card off-session; the outcome arrives as an event.
  virtual void charge_renewal(const RenewalCharge& charge) = 0;
};

// Sends signed events to our own webhook over loopback HTTP, retrying with back-off (1, 2, 4, 8, 16 s).
class WebhookSender {
 public:
  WebhookSender(std::string url, std::string secret, std::int64_t delay_ms);
  ~WebhookSender();
  WebhookSender(const WebhookSender&) = delete;
  WebhookSender& operator=(const WebhookSender&) = delete;
  void send(const nlohmann::json& event);

 private:
  struct Delivery {
    std::int64_t due_ms;
    std::string body;
    int attempt;
  };
  void run();
  bool post(const std::string& body);
  std::string url_;
  std::string secret_;
  std::int64_t delay_ms_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Delivery> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

// The stand-in: hosted pages served by this server, test cards, events through WebhookSender.
class StandInProvider : public PaymentProvider {
 public:
  StandInProvider(Database& db, std::string public_origin, WebhookSender& sender);
  std::string open_checkout(const CheckoutOrder& order) override;
  std::string open_portal(const std::string& team_id, const std::string& customer_id) override;
  std::vector<std::string> recent_paid_checkouts(const std::string& team_id, std::int64_t window_ms) override;
  void charge_renewal(const RenewalCharge& charge) override;

  // Development switch: "ok", "down" or "timeout".
  void set_mode(const std::string& mode);

  // The hosted pages (HTML). `form` is the posted form of the page.
  struct PageAnswer {
    unsigned status = 200;
    std::string html;
    std::string redirect;  // set instead of html
  };
  PageAnswer checkout_page(const std::string& session_id);
  PageAnswer checkout_post(const std::string& session_id, const std::map<std::string, std::string>& form);
  PageAnswer portal_page(const std::string& session_id);
  PageAnswer portal_post(const std::string& session_id, const std::map<std::string, std::string>& form);
  PageAnswer receipt_page(const std::string& payment_id);

 private:
  struct Session;
  std::optional<Session> live_session(const std::string& id, const std::string& purpose);
  void emit(const std::string& type, nlohmann::json data);
  void check_mode();
  std::string return_url(bool success) const;
  std::string receipt_url(const std::string& payment_id) const;

  Database& db_;
  std::string origin_;
  WebhookSender& sender_;
  std::mutex mode_mutex_;
  std::string mode_ = "ok";
};

// Our side: accounts, the state machine, applying events, the scheduler's work.
class BillingService {
 public:
  BillingService(Services& s, std::unique_ptr<PaymentProvider> provider, std::string webhook_secret);

  PaymentProvider& provider() { return *provider_; }
  const std::string& webhook_secret() const { return webhook_secret_; }
  const BillingPrices& prices() const { return prices_; }

  // The team's account, created on first use with its trial; seats and time-driven transitions are
  // brought up to date first.
  nlohmann::json status(const std::string& team_id, bool can_change);
  // Brings one team up to date with its clock: seats, trial end, grace end, renewals and retries.
  void settle(const std::string& team_id);
  // settle() for every team with an account (the scheduler's tick).
  void settle_all();
  // Moves the team's billing clock forward (development switch).
  void advance(const std::string& team_id, std::int64_t days);

  // What a checkout may do now: throws ApiError (already_subscribed, checkout_pending, …) when refused.
  std::string checkout(const std::string& team_id, bool start_now);
  std::string topup(const std::string& team_id, std::int64_t pack);
  std::string portal(const std::string& team_id);
  nlohmann::json history(const std::string& team_id, const std::optional<std::string>& cursor);

  // Seats, amount owed on the next invoice, failed renewal attempts, version (development read).
  nlohmann::json account_details(const std::string& team_id);
  // Applies one verified event at most once. Returns false for an event id already applied.
  bool apply_event(const nlohmann::json& event);

  // The team's credit that can pay for work now: included credit not yet expired plus the bought balance.
  std::int64_t credit_left(const std::string& team_id);
  // What a piece of AI work cost the team: one ledger row of `kind` ("token_spend" or "compute_spend")
  // for the whole price, paid from the included credit first, then from the bought balance, neither going
  // below 0 (what the credit does not cover is the bot owner's wallet's, never owed to the team). Runs in the
  // caller's transaction, so the draw stands or falls with the charge it belongs to.
  struct SpendDraw {
    std::int64_t from_included = 0;
    std::int64_t from_balance = 0;
  };
  SpendDraw record_spend(const std::string& team_id, const std::string& kind, std::int64_t micros,
                         const std::string& ref);
  // Development switch: sets the team's credit so that the order of drawing can be shown.
  void set_credit(const std::string& team_id, std::int64_t included_micro, std::int64_t balance_micro);

 private:
  void ensure_account(const std::string& team_id);
  std::int64_t team_now(const std::string& team_id);
  void announce(const std::string& team_id);
  bool record_payment(const std::string& team_id, const std::string& kind, const std::string& payment_id,
                      std::int64_t amount, std::int64_t paid_at, const std::string& receipt_url);

  Services& s_;
  std::unique_ptr<PaymentProvider> provider_;
  std::string webhook_secret_;
  BillingPrices prices_;
};

}  // namespace brindlow::server
