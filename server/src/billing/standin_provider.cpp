// The stand-in payment provider: hosted checkout and portal pages served by this server, test cards
// instead of real ones, and events delivered to our webhook like a real provider's. It keeps its own
// tables (sessions, saved cards, off-session charges) and tells our side about money only through events.
#include <ctime>

#include "server/app/validate.hpp"
#include "server/billing/billing.hpp"
#include "server/db/database.hpp"
#include "server/handlers/routes.hpp"
#include "server/http/message.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
// Turns orders from the billing service into sessions that live 30 minutes, shows them as HTML
// pages and records what the posted form decides. A checkout goes through open_checkout(),
// checkout_page() and checkout_post(), and the portal runs the same way with its own three calls.
// Renewals come without a page, through charge_renewal(), and their outcome depends on a flag
// stored with the customer's card. Results leave through emit(), which holds each event back until
// the transaction around it has committed.
constexpr std::int64_t kSessionMs = 30LL * 60 * 1000;

// Cuts to whole cents and pads them to two digits: at a million micro to the dollar, 9,050,000 is
// 905 cents and reads "$9.05".
std::string usd_text(std::int64_t micro) {
  auto cents = micro / (kMicroPerUsd / 100);
  auto frac = std::to_string(cents % 100);
  return "$" + std::to_string(cents / 100) + "." + (frac.size() < 2 ? "0" + frac : frac);
}

// A missing field and an empty one look the same to the callers, which refuse both where a value
// is needed.
std::string field(const std::map<std::string, std::string>& form, const char* key) {
  auto it = form.find(key);
  return it == form.end() ? std::string() : it->second;
}

// Drops spaces and hyphens, so "4242 4242" and "4242-4242" both give "42424242". Any other
// character gives an empty string, which the callers' length checks then refuse.
std::string digits_of(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9')
      out += ch;
    else if (ch != ' ' && ch != '-')
      return {};
  }
  return out;
}

// "MM/YY" (or MM/YYYY) not before the current month.
bool future_expiry(const std::string& text) {
  // A two-digit year is taken as 20YY. The length limits also guard the conversions below: stoi()
  // gets between one and four digits, so it can neither fail on empty text nor overflow.
  auto slash = text.find('/');
  if (slash == std::string::npos) return false;
  auto mm = digits_of(trim(text.substr(0, slash)));
  auto yy = digits_of(trim(text.substr(slash + 1)));
  if (mm.empty() || mm.size() > 2 || (yy.size() != 2 && yy.size() != 4)) return false;
  int month = std::stoi(mm);
  int year = std::stoi(yy);
  if (yy.size() == 2) year += 2000;
  if (month < 1 || month > 12) return false;
  // The current month is taken in UTC. A card is good through its last month: in May 2030 "05/30"
  // passes and "04/30" does not.
  std::time_t now = now_ms() / 1000;
  std::tm utc{};
  gmtime_r(&now, &utc);
  int this_year = utc.tm_year + 1900, this_month = utc.tm_mon + 1;
  return year > this_year || (year == this_year && month >= this_month);
}

// The values are what the visitor typed, so each is escaped before it goes into an attribute. The
// portal passes empty strings, and a refused checkout passes the typed text back.
std::string card_fields(const std::string& card, const std::string& expiry, const std::string& cvc) {
  return "<label>Card number <input name=\"card\" inputmode=\"numeric\" autocomplete=\"cc-number\" value=\"" +
         html_escape(card) +
         "\" required></label><label>Expiry (MM/YY) <input name=\"expiry\" autocomplete=\"cc-exp\" value=\"" +
         html_escape(expiry) +
         "\" required></label><label>CVC <input name=\"cvc\" inputmode=\"numeric\" "
         "autocomplete=\"cc-csc\" value=\"" +
         html_escape(cvc) + "\" required></label>";
}

// Text for the visitor only. test_card() decides what a number does, so a change there needs the
// same change here.
const char* kTestCards =
    "<details><summary>Test cards</summary><ul><li>4242 4242 4242 4242: pays</li><li>4000 0000 0000 0002: "
    "declined</li><li>4000 0000 0000 9995: insufficient funds</li><li>4000 0000 0000 0341: pays now, its "
    "renewals fail</li><li>4000 0027 6000 3184: asks to authorise</li></ul>Any future expiry and any CVC."
    "</details>";

// Why a card cannot pay, as the hosted page says it; empty when it can.
std::string card_problem(TestCard card) {
  // Cards that fail later renewals or ask for authorisation count as no problem here;
  // checkout_post() deals with them after this check.
  switch (card) {
    case TestCard::declined:
      return "Your card was declined.";
    case TestCard::insufficient_funds:
      return "Your card has insufficient funds.";
    case TestCard::unknown:
      return "This is a test checkout: use one of the test cards below.";
    default:
      return {};
  }
}
}  // namespace

// One row of standin_sessions, for a checkout or a portal visit as purpose says. The customer id
// is filled in when a portal is opened and stays empty for a checkout. live_session() fills the
// fields by position, so their order must match its SELECT.
struct StandInProvider::Session {
  std::string id, purpose, team_id, kind;
  std::int64_t amount_micro = 0, pack = 0;
  bool start_now = false;
  std::optional<std::string> customer_id;
  std::string status;
};

StandInProvider::StandInProvider(Database& db, std::string public_origin, WebhookSender& sender)
    : db_(db), origin_(std::move(public_origin)), sender_(sender) {}

// The lock is needed because the mode can be set while other requests read it. Any text other than
// "down" and "timeout" lets calls through.
void StandInProvider::set_mode(const std::string& mode) {
  std::lock_guard lock(mode_mutex_);
  mode_ = mode;
}

// Called by open_checkout(), open_portal() and charge_renewal() before they touch a table, so a
// simulated outage leaves nothing behind. The flag becomes timed_out, which billing answers with
// 409 for an uncertain checkout instead of 503.
void StandInProvider::check_mode() {
  std::lock_guard lock(mode_mutex_);
  if (mode_ == "down") throw ProviderUnavailable(false);
  if (mode_ == "timeout") throw ProviderUnavailable(true);
}

std::string StandInProvider::return_url(bool success) const {
  return origin_ + "/settings/billing?checkout=" + (success ? "success" : "cancel");
}

std::string StandInProvider::receipt_url(const std::string& payment_id) const {
  return origin_ + "/api/pay/receipts/" + payment_id;
}

// The event's id and time are fixed at the call, not at the sending, and "created" is in seconds
// while the times in the data are in milliseconds. The event is captured by copy because the
// callback runs after this function has returned.
void StandInProvider::emit(const std::string& type, nlohmann::json data) {
  nlohmann::json event = {
      {"id", random_id("evt_", 24)}, {"type", type}, {"created", now_ms() / 1000}, {"data", std::move(data)}};
  // Only what committed is announced: a rolled-back payment never reaches our side.
  db_.after_commit([this, event] { sender_.send(event); });
}

// A second request with the same order key gets the page that is already open, so pressing the
// button twice leads to one session and not to two that could both be paid. Once that session is
// paid, cancelled or expired, a new one is made.
std::string StandInProvider::open_checkout(const CheckoutOrder& order) {
  check_mode();
  // The search and the insert belong to one transaction, so the session found or made is settled
  // before its address is handed out.
  auto tx = db_.transaction();
  auto now = now_ms();
  auto open = db_.one<std::string>(
      "SELECT id FROM standin_sessions WHERE order_key = ? AND status = 'open' AND purpose = 'checkout' AND "
      "expires_at > ? ORDER BY created_at DESC",
      {order.order_key, now}, [](const Row& r) { return r.text(0); });
  std::string id = open ? *open : random_token(24);
  if (!open) {
    db_.exec(
        "INSERT INTO standin_sessions (id, purpose, workspace_id, order_key, kind, amount_micro, pack, "
        "start_now, "
        "status, expires_at, created_at) VALUES (?, 'checkout', ?, ?, ?, ?, ?, ?, 'open', ?, ?)",
        {id, order.team_id, order.order_key, order.kind, order.amount_micro, order.pack,
         static_cast<std::int64_t>(order.start_now), now + kSessionMs, now});
  }
  tx.commit();
  return origin_ + "/api/pay/checkout/" + id;
}

// Makes a new session on each call. The order key contains the session's own id, so it matches no
// other. Whether the customer exists is checked when the page is opened.
std::string StandInProvider::open_portal(const std::string& team_id, const std::string& customer_id) {
  check_mode();
  auto id = random_token(24);
  auto now = now_ms();
  db_.exec(
      "INSERT INTO standin_sessions (id, purpose, workspace_id, order_key, kind, amount_micro, customer_id, "
      "status, expires_at, created_at) VALUES (?, 'portal', ?, ?, 'portal', 0, ?, 'open', ?, ?)",
      {id, team_id, "portal:" + id, customer_id, now + kSessionMs, now});
  return origin_ + "/api/pay/portal/" + id;
}

// Gives payment ids, not sessions: checkout() looks each one up in billing_payments, and one
// missing there was paid here but has not reached our side. The window counts from the creation of
// the session, not from its payment.
std::vector<std::string> StandInProvider::recent_paid_checkouts(const std::string& team_id,
                                                                std::int64_t window_ms) {
  std::vector<std::string> out;
  db_.query(
      "SELECT payment_id FROM standin_sessions WHERE workspace_id = ? AND purpose = 'checkout' AND kind = "
      "'subscription' AND status = 'paid' AND created_at > ?",
      {team_id, now_ms() - window_ms}, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

// Nothing is returned about the outcome; billing hears it as invoice.paid or
// invoice.payment_failed. portal_post() also calls this inside its own open transaction, so the
// charge and its event then depend on that one as well.
void StandInProvider::charge_renewal(const RenewalCharge& charge) {
  check_mode();
  auto tx = db_.transaction();
  auto customer = db_.one<std::int64_t>("SELECT fails_renewals FROM standin_customers WHERE id = ?",
                                        {charge.customer_id}, [](const Row& r) { return r.integer(0); });
  // An unknown customer is passed over without a charge or an event.
  if (!customer) return;
  // The saved card alone decides the outcome; the amount plays no part.
  bool paid = *customer == 0;
  std::optional<std::string> payment_id;
  // A failed charge keeps a null payment id, so no receipt can be found for it.
  if (paid) payment_id = random_id("pay_", 20);
  // Charged under this key already: no second charge, no second event.
  if (db_.exec(
          "INSERT INTO standin_charges (charge_key, customer_id, workspace_id, amount_micro, period_start, "
          "attempt, paid, payment_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT "
          "(charge_key) "
          "DO NOTHING",
          {charge.key, charge.customer_id, charge.team_id, charge.amount_micro, charge.period_start,
           charge.attempt, static_cast<std::int64_t>(paid), db_opt(payment_id), now_ms()}) == 0)
    return;
  // Period and attempt go back just as they came in. apply_event() compares them with renews_at
  // and failed_attempts to tell a current outcome from a stale one.
  if (paid) {
    emit("invoice.paid", {{"teamId", charge.team_id},
                          {"customerId", charge.customer_id},
                          {"paymentId", *payment_id},
                          {"amountMicro", charge.amount_micro},
                          {"periodStart", charge.period_start},
                          {"receiptUrl", receipt_url(*payment_id)}});
  } else {
    emit("invoice.payment_failed", {{"teamId", charge.team_id},
                                    {"customerId", charge.customer_id},
                                    {"periodStart", charge.period_start},
                                    {"attempt", charge.attempt},
                                    {"reason", "card_declined"}});
  }
  tx.commit();
}

// Finds a session that has not expired and has the asked purpose, so a portal id does not open a
// checkout page or the reverse. The status is not checked, because checkout_post() has to tell a
// paid session from a cancelled one.
std::optional<StandInProvider::Session> StandInProvider::live_session(const std::string& id,
                                                                      const std::string& purpose) {
  return db_.one<Session>(
      "SELECT id, purpose, workspace_id, kind, amount_micro, pack, start_now, customer_id, status FROM "
      "standin_sessions WHERE id = ? AND purpose = ? AND expires_at > ?",
      {id, purpose, now_ms()}, [](const Row& r) {
        return Session{r.text(0),    r.text(1),    r.text(2),     r.text(3), r.integer(4),
                       r.integer(5), r.boolean(6), r.opt_text(7), r.text(8)};
      });
}

namespace {
// One answer for an unknown, expired, cancelled or already used session, and for a receipt that
// does not exist.
StandInProvider::PageAnswer gone() {
  return {
      404,
      page("Checkout expired",
           "<p>This payment page has expired or does not exist. Go back to Brindlow and start again.</p>"),
      {}};
}

// An amount of 0 belongs to a subscription that starts paying later, so the button says "Save
// card" instead of "Pay $0.00". The cancel button skips the browser's check of required fields;
// without that, an empty form could not be left through it.
std::string checkout_form(const std::string& what, std::int64_t amount, const std::string& error,
                          const std::string& card, const std::string& expiry, const std::string& cvc) {
  std::string alert =
      error.empty() ? "" : "<p role=\"alert\"><strong>" + html_escape(error) + "</strong></p>";
  return "<p>" + html_escape(what) + ": <strong>" + usd_text(amount) + "</strong></p>" + alert +
         "<form method=\"post\">" + card_fields(card, expiry, cvc) +
         "<p><button name=\"action\" value=\"pay\">" +
         (amount > 0 ? "Pay " + usd_text(amount) : std::string("Save card")) +
         "</button> <button name=\"action\" value=\"cancel\" formnovalidate>Cancel</button></p></form>" +
         kTestCards;
}
}  // namespace

// Shows open sessions only and changes nothing, so it can be reloaded freely.
StandInProvider::PageAnswer StandInProvider::checkout_page(const std::string& session_id) {
  auto session = live_session(session_id, "checkout");
  if (!session || session->status != "open") return gone();
  auto what = session->kind == "topup" ? "AI credit top-up" : "Brindlow Team subscription";
  return {200, page("Stand-in checkout", checkout_form(what, session->amount_micro, "", "", "", "")), {}};
}

// Works from the cheap refusals to the payment: session status, cancel, form fields, card outcome,
// authorisation, and last the write. Up to that write the session stays open, so a refused visitor
// can correct the form and send it again.
StandInProvider::PageAnswer StandInProvider::checkout_post(const std::string& session_id,
                                                           const std::map<std::string, std::string>& form) {
  auto session = live_session(session_id, "checkout");
  if (!session) return gone();
  // A form sent again after paying leads to the success page; without this the visitor would be
  // told that the payment page has expired.
  if (session->status == "paid") return {303, {}, return_url(true)};
  if (session->status != "open") return gone();
  // Comes before the card checks so that a form with nothing filled in can still be cancelled. The
  // UPDATE asks for status 'open', so a payment that got in first is not overwritten.
  if (field(form, "action") == "cancel") {
    db_.exec("UPDATE standin_sessions SET status = 'cancelled' WHERE id = ? AND status = 'open'",
             {session->id});
    return {303, {}, return_url(false)};
  }
  auto what = session->kind == "topup" ? "AI credit top-up" : "Brindlow Team subscription";
  auto card_text = field(form, "card"), expiry = field(form, "expiry"), cvc = field(form, "cvc");
  auto digits = digits_of(card_text);
  auto cvc_digits = digits_of(cvc);
  // Shows the form again with status 402, the reason and the typed values.
  auto refuse = [&](const std::string& error) {
    return PageAnswer{
        402,
        page("Stand-in checkout", checkout_form(what, session->amount_micro, error, card_text, expiry, cvc)),
        {}};
  };
  // Text with letters in it has become an empty string and is refused here too. The lower bound
  // also guarantees the four digits that are cut off for the customer row below.
  if (digits.size() < 12 || digits.size() > 19) return refuse("Enter the card number.");
  if (!future_expiry(expiry)) return refuse("Enter an expiry date in the future.");
  if (cvc_digits.size() < 3 || cvc_digits.size() > 4) return refuse("Enter the 3 or 4 digit CVC.");
  auto card = test_card(digits);
  if (auto problem = card_problem(card); !problem.empty()) return refuse(problem);
  // The first post gets the authorisation page, and the second brings "authorise" = "1" and goes
  // on to pay.
  if (card == TestCard::needs_authorisation && field(form, "authorise") != "1") {
    // Nothing is stored between the two steps, so the card fields travel as hidden inputs and pass
    // all the checks again on the second post.
    std::string hidden = "<input type=\"hidden\" name=\"card\" value=\"" + html_escape(card_text) +
                         "\"><input type=\"hidden\" name=\"expiry\" value=\"" + html_escape(expiry) +
                         "\"><input type=\"hidden\" name=\"cvc\" value=\"" + html_escape(cvc) +
                         "\"><input type=\"hidden\" name=\"authorise\" value=\"1\">";
    return {
        200,
        page("Authorise payment", "<p>Your bank asks you to authorise " + usd_text(session->amount_micro) +
                                      ".</p><form method=\"post\">" + hidden +
                                      "<button name=\"action\" value=\"pay\">Authorise</button> <button "
                                      "name=\"action\" value=\"cancel\">Cancel</button></form>"),
        {}};
  }
  auto tx = db_.transaction();
  auto payment_id = random_id("pay_", 20);
  // Of two posts at the same moment, one changes the row from open to paid and goes on. The other
  // matches no row and leaves without a customer or an event of its own.
  if (db_.exec("UPDATE standin_sessions SET status = 'paid', payment_id = ? WHERE id = ? AND status = 'open'",
               {payment_id, session->id}) == 0)
    return {303, {}, return_url(true)};  // paid by a concurrent press: nothing more to do
  std::string customer_id;
  // A top-up creates no customer: its event carries an empty customer id, which apply_event() does
  // not read for that kind. Of the card, the last four digits and the renewal flag are kept.
  if (session->kind == "subscription") {
    customer_id = random_id("cus_", 20);
    db_.exec(
        "INSERT INTO standin_customers (id, workspace_id, card_last4, fails_renewals, version, created_at) "
        "VALUES "
        "(?, ?, ?, ?, 1, ?)",
        {customer_id, session->team_id, digits.substr(digits.size() - 4),
         static_cast<std::int64_t>(card == TestCard::fails_renewals), now_ms()});
  }
  // Queued before the commit, so payment, customer and event succeed or fail together. Version 1
  // is the one the customer row was just given, and later portal changes count up from it.
  emit("checkout.completed", {{"teamId", session->team_id},
                              {"kind", session->kind},
                              {"pack", session->pack},
                              {"startNow", session->start_now},
                              {"amountMicro", session->amount_micro},
                              {"paymentId", payment_id},
                              {"customerId", customer_id},
                              {"version", 1},
                              {"receiptUrl", receipt_url(payment_id)}});
  tx.commit();
  return {303, {}, return_url(true)};
}

// Needs both the session and its customer, and reads the customer fresh, so a reload after a
// change shows the current plan and card.
StandInProvider::PageAnswer StandInProvider::portal_page(const std::string& session_id) {
  auto session = live_session(session_id, "portal");
  if (!session || !session->customer_id) return gone();
  struct Customer {
    std::string last4;
    bool cancel;
  };
  auto customer =
      db_.one<Customer>("SELECT card_last4, cancel_at_period_end FROM standin_customers WHERE id = ?",
                        {*session->customer_id}, [](const Row& r) {
                          return Customer{r.text(0), r.boolean(1)};
                        });
  if (!customer) return gone();
  // Offers the one action that changes something: resume when the plan is set to end, cancel when
  // it is not.
  std::string plan =
      customer->cancel
          ? "<p>Your plan ends at the end of this period.</p><button name=\"action\" "
            "value=\"resume\">Resume plan</button>"
          : "<p>Your plan renews every month.</p><button name=\"action\" value=\"cancel\">Cancel at "
            "period end</button>";
  // Plan and card are separate forms, so the required card fields do not block the plan button.
  // portal_post() searches for the exact heading "<h2>Card</h2>" to place its error, so that text
  // has to stay the same in both.
  return {200,
          page("Stand-in billing portal",
               "<form method=\"post\">" + plan + "</form><h2>Card</h2><p>Card ending " +
                   html_escape(customer->last4) + "</p><form method=\"post\">" + card_fields("", "", "") +
                   "<button name=\"action\" value=\"card\">Update card</button></form><p><a href=\"" +
                   html_escape(return_url(true)) + "\">Return to Brindlow</a></p>" + kTestCards),
          {}};
}

// The session stays open after a change, so the same page can be used until it expires. An action
// other than cancel, resume or card changes nothing and leads back to the settings page.
StandInProvider::PageAnswer StandInProvider::portal_post(const std::string& session_id,
                                                         const std::map<std::string, std::string>& form) {
  auto session = live_session(session_id, "portal");
  if (!session || !session->customer_id) return gone();
  auto action = field(form, "action");
  auto customer_id = *session->customer_id;
  auto tx = db_.transaction();
  if (action == "cancel" || action == "resume") {
    // The version rises with each change so that our side can order the events. Cancelling and
    // then resuming a new customer gives versions 2 and 3; if 3 arrives first, apply_event()
    // ignores 2.
    db_.exec("UPDATE standin_customers SET cancel_at_period_end = ?, version = version + 1 WHERE id = ?",
             {static_cast<std::int64_t>(action == "cancel"), customer_id});
    // Read back in the same transaction, so the event carries the number this change produced.
    auto version = db_.count("SELECT version FROM standin_customers WHERE id = ?", {customer_id});
    emit("subscription.updated", {{"teamId", session->team_id},
                                  {"customerId", customer_id},
                                  {"cancelAtPeriodEnd", action == "cancel"},
                                  {"version", version}});
  } else if (action == "card") {
    auto digits = digits_of(field(form, "card"));
    auto card = test_card(digits);
    // The length comes first, so a short or unreadable number is told apart from a full number
    // that is not a test card.
    std::string problem = digits.size() < 12 ? "Enter the card number." : card_problem(card);
    if (problem.empty() && !future_expiry(field(form, "expiry")))
      problem = "Enter an expiry date in the future.";
    if (!problem.empty()) {
      // Nothing has been written yet, so returning without a commit loses nothing. The page is
      // built again and the message goes in just before the card heading.
      auto again = portal_page(session_id);
      again.status = 402;
      auto at = again.html.find("<h2>Card</h2>");
      again.html.insert(at, "<p role=\"alert\"><strong>" + html_escape(problem) + "</strong></p>");
      return again;
    }
    // The new card replaces the renewal flag too, so a customer whose renewals failed can pay from
    // here on. No subscription event is sent, and the gap in versions does no harm because our
    // side just asks for a higher one.
    db_.exec(
        "UPDATE standin_customers SET card_last4 = ?, fails_renewals = ?, version = version + 1 WHERE id = ?",
        {digits.substr(digits.size() - 4), static_cast<std::int64_t>(card == TestCard::fails_renewals),
         customer_id});
    // A renewal that failed and was never paid since is charged again on the new card.
    struct Failed {
      std::string key;
      std::int64_t amount, period_start, attempt;
    };
    // Takes the latest failed charge of a period that has no paid charge. Failures of a period
    // that was paid later are left out, so changing the card does not charge that period again.
    auto failed = db_.one<Failed>(
        "SELECT c.charge_key, c.amount_micro, c.period_start, c.attempt FROM standin_charges c WHERE "
        "c.customer_id "
        "= ? AND c.paid = 0 AND NOT EXISTS (SELECT 1 FROM standin_charges p WHERE p.customer_id = "
        "c.customer_id "
        "AND p.period_start = c.period_start AND p.paid = 1) ORDER BY c.created_at DESC",
        {customer_id}, [](const Row& r) {
          return Failed{r.text(0), r.integer(1), r.integer(2), r.integer(3)};
        });
    if (failed) {
      auto version = db_.count("SELECT version FROM standin_customers WHERE id = ?", {customer_id});
      // The old key would be taken as charged already, so the new version is added to it, as in
      // "t1|renewal|1700000000000|2|card4". The attempt number stays the same: if this card pays,
      // the period moves on, and if it fails too, apply_event() finds an attempt it has already
      // counted and no retry is used up.
      charge_renewal(RenewalCharge{session->team_id, customer_id, failed->amount, failed->period_start,
                                   failed->attempt, failed->key + "|card" + std::to_string(version)});
    }
  }
  tx.commit();
  return {303, {}, return_url(true)};
}

// Looks in both tables because a payment comes either from a checkout session or from a renewal
// charge. An id found in neither gets the same 404 page as an expired checkout.
StandInProvider::PageAnswer StandInProvider::receipt_page(const std::string& payment_id) {
  auto amount = db_.one<std::int64_t>(
      "SELECT amount_micro FROM standin_sessions WHERE payment_id = ? UNION ALL SELECT amount_micro FROM "
      "standin_charges WHERE payment_id = ?",
      {payment_id, payment_id}, [](const Row& r) { return r.integer(0); });
  if (!amount) return gone();
  return {
      200,
      page("Receipt", "<p>Payment " + html_escape(payment_id) + ": " + usd_text(*amount) + " USD, paid.</p>"),
      {}};
}

}  // namespace brindlow::server
