// Our side of billing: each team's account and its state machine. Time-driven changes (trial end, grace
// end, renewals, retries) happen in settle(); money and plan changes happen only in apply_event(), from
// the provider's verified events, each applied once (its id is recorded in the same transaction).
#include <algorithm>
#include <iostream>

#include "server/app/operator_mail.hpp"
#include "server/app/services.hpp"
#include "server/billing/billing.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
// Keeps one row per team in billing_accounts and moves it through the states trialing, grace,
// active, past_due and expired, with payments, applied events and credit movements in tables of
// their own. The public calls make sure the row exists, many by running settle() first, and then
// read it into an Account, a snapshot that later UPDATEs do not refresh. Paying is a round trip:
// checkout(), topup() or settle() asks the provider, and the outcome comes back through
// apply_event(), which books it as credit or as a paid period. Deadlines are compared on the
// team's own clock, now_ms() plus its stored offset.
struct Account {
  std::string state;
  std::int64_t trial_ends_at = 0, bots_trial_ends_at = 0;
  std::optional<std::int64_t> period_start, renews_at;
  bool cancel_at_period_end = false;
  std::int64_t seats = 0;
  std::optional<std::string> customer_id;
  std::int64_t included = 0;
  std::optional<std::int64_t> included_expires_at;
  std::int64_t balance = 0, pending = 0, failed_attempts = 0, version = 0, offset = 0;
};

// Reads the whole row at once and throws 404 when the team has none, so callers run
// ensure_account() or settle() first. The result is a copy: after an UPDATE it still holds the old
// figures unless the caller changes them too.
Account load(Database& db, const std::string& team) {
  auto found = db.one<Account>(
      "SELECT state, trial_ends_at, bots_trial_ends_at, period_start, renews_at, cancel_at_period_end, "
      "seats, "
      "customer_id, included_micro, included_expires_at, balance_micro, pending_micro, failed_attempts, "
      "version, "
      "clock_offset_ms FROM billing_accounts WHERE workspace_id = ?",
      {team}, [](const Row& r) {
        // Columns are taken by position, so the order of the SELECT list and these indexes must
        // change together.
        Account a;
        a.state = r.text(0);
        a.trial_ends_at = r.integer(1);
        a.bots_trial_ends_at = r.integer(2);
        a.period_start = r.opt_integer(3);
        a.renews_at = r.opt_integer(4);
        a.cancel_at_period_end = r.boolean(5);
        a.seats = r.integer(6);
        a.customer_id = r.opt_text(7);
        a.included = r.integer(8);
        a.included_expires_at = r.opt_integer(9);
        a.balance = r.integer(10);
        a.pending = r.integer(11);
        a.failed_attempts = r.integer(12);
        a.version = r.integer(13);
        a.offset = r.integer(14);
        return a;
      });
  if (!found) throw ApiError(404, "not_found");
  return *found;
}

// Counts members of kind 'user' alone. The same count sets the seats of a new account and is
// compared with the stored seats on each settle().
std::int64_t human_seats(Database& db, const std::string& team) {
  return db.count("SELECT COUNT(*) FROM members WHERE workspace_id = ? AND kind = 'user'", {team});
}

// A time of the team's clock as the client should see it (the development offset taken off).
json shown(const std::optional<std::int64_t>& t, std::int64_t offset) {
  // With the clock advanced 3 days, a renewal stored as 10 days from the real now is shown as 7
  // days away, which is what is left of it on the team's clock. A missing time becomes JSON null.
  return t ? json(iso8601(*t - offset)) : json(nullptr);
}

// Adds one signed entry: grants and top-ups are positive, spends negative. It does not touch the
// balances, which the caller updates itself, and it opens no transaction, so the entry is kept or
// rolled back with the caller's.
void ledger(Database& db, const std::string& team, const std::string& kind, std::int64_t amount,
            const std::string& ref, std::int64_t at) {
  db.exec(
      "INSERT INTO billing_ledger (id, workspace_id, kind, amount_micro, ref, created_at) VALUES (?, ?, ?, "
      "?, ?, ?)",
      {random_id("led_", 20), team, kind, amount, ref, at});
}
}  // namespace

BillingService::BillingService(Services& s, std::unique_ptr<PaymentProvider> provider,
                               std::string webhook_secret)
    : s_(s), provider_(std::move(provider)), webhook_secret_(std::move(webhook_secret)) {}

// May be called any number of times: the insert does nothing when the row exists, so trial dates
// and credit of an existing account stay as they are. The trial counts from the creation of the
// workspace and not from the first call, so a team first seen late can start with its trial
// already over, and settle() then moves it on. An unknown workspace gives 404.
void BillingService::ensure_account(const std::string& team) {
  auto created = s_.db.one<std::int64_t>("SELECT created_at FROM workspaces WHERE id = ?", {team},
                                         [](const Row& r) { return r.integer(0); });
  if (!created) throw ApiError(404, "not_found");
  // One moment with two uses: the end of the bots' trial and the expiry of the starter credit.
  auto bots_end = *created + prices_.bots_trial_days * kBillingDayMs;
  // A team starts on its trial, with the starter credit of its free AI week.
  int added = s_.db.exec(
      "INSERT INTO billing_accounts (workspace_id, state, trial_ends_at, bots_trial_ends_at, seats, "
      "included_micro, "
      "included_expires_at, created_at) VALUES (?, 'trialing', ?, ?, ?, ?, ?, ?) ON CONFLICT (workspace_id) "
      "DO "
      "NOTHING",
      {team, *created + prices_.trial_days * kBillingDayMs, bots_end, human_seats(s_.db, team),
       prices_.starter_grant_micro, bots_end, now_ms()});
  // Only the call that really inserted the row writes the ledger entry, so two calls racing for a
  // new team record one starter grant.
  if (added > 0) ledger(s_.db, team, "starter", prices_.starter_grant_micro, "", now_ms());
}

// Here count() returns the stored offset, not a number of rows. Unlike most calls it does not
// create the account first.
std::int64_t BillingService::team_now(const std::string& team) {
  return now_ms() +
         s_.db.count("SELECT clock_offset_ms FROM billing_accounts WHERE workspace_id = ?", {team});
}

// Goes to the team's human admins, and nothing is published when there are none. The message
// carries no figures, just the team id, so it must be sent after the commit for a client that
// reads again to see the new state.
void BillingService::announce(const std::string& team) {
  std::vector<std::string> admins;
  s_.db.query("SELECT id FROM members WHERE workspace_id = ? AND kind = 'user' AND role = 'admin'", {team},
              [&](const Row& r) { admins.push_back(r.text(0)); });
  if (admins.empty()) return;
  s_.hub.publish(EventScope{team, "", admins, false, true}, {{"type", "billing.updated"}, {"teamId", team}});
}

// Brings the account up to the team's present in one transaction: seats first, then expired
// credit, then the state, then whether a renewal or retry is due. It can run as often as wanted,
// because a step whose condition no longer holds changes nothing.
void BillingService::settle(const std::string& team) {
  // Decided inside the transaction but sent after its commit, so this transaction is not held open
  // during the provider call.
  std::optional<RenewalCharge> charge;
  bool changed = false;
  {
    auto tx = s_.db.transaction();
    ensure_account(team);
    auto a = load(s_.db, team);
    auto now = now_ms() + a.offset;
    // Appends the team as the last parameter, so the last placeholder of each statement has to be
    // workspace_id. Only a statement that hits a row counts as a change to announce.
    auto set = [&](const std::string& sql, std::vector<DbValue> params) {
      params.push_back(team);
      if (s_.db.exec(sql, params) > 0) changed = true;
    };
    // Seats are the team's people; bots never count. A change inside a paid period is prorated onto the
    // next invoice, and added seats get their included credit for the rest of the period at once.
    auto seats = human_seats(s_.db, team);
    if (seats != a.seats) {
      // Proration needs a period with a start and an end still ahead, which also keeps the
      // remaining time and the period length above zero. In any other state the new seat count is
      // stored and nothing is owed.
      bool paying = (a.state == "active" || a.state == "past_due") && a.period_start && a.renews_at &&
                    *a.renews_at > now;
      if (paying) {
        // Going from 5 to 8 seats with 10 of 30 days left passes a delta of 3, 10 days and 30
        // days, once for the price and once for the credit. Going from 5 to 3 passes -2 for the
        // price, while the grant stays 0, so credit already given is not taken back.
        auto remaining = *a.renews_at - now, period = *a.renews_at - *a.period_start;
        auto delta = seats - a.seats;
        auto owed = prorate_micro(prices_.seat_price_micro, delta, remaining, period);
        auto grant = delta > 0 ? prorate_micro(prices_.included_per_seat_micro, delta, remaining, period) : 0;
        set("UPDATE billing_accounts SET pending_micro = pending_micro + ?, included_micro = included_micro "
            "+ ? "
            "WHERE workspace_id = ?",
            {owed, grant});
        if (grant > 0) ledger(s_.db, team, "included", grant, "seats", now);
      }
      set("UPDATE billing_accounts SET seats = ? WHERE workspace_id = ?", {seats});
      // The renewal amount below multiplies a.seats, so the snapshot has to follow the row. The
      // pending amount needs no such step: proration requires renews_at to lie ahead, and a
      // renewal charge requires it to be reached.
      a.seats = seats;
    }
    // Included credit lapses at its expiry, while the bought balance has no expiry and stays.
    if (a.included > 0 && a.included_expires_at && now >= *a.included_expires_at)
      set("UPDATE billing_accounts SET included_micro = 0 WHERE workspace_id = ?", {});
    // Each transition names the state it leaves, so two nodes never apply one twice.
    if (a.state == "trialing" && now >= a.trial_ends_at)
      set("UPDATE billing_accounts SET state = 'grace' WHERE workspace_id = ? AND state = 'trialing'", {}),
          a.state = "grace";
    // Sees the state changed in the step above, so a team not settled for a long time goes from
    // trialing through grace to expired in this one call. Grace counts from the trial's end: with
    // a trial ending on day 14 and, say, 3 days of grace, expiry comes on day 17 however late the
    // grace was noticed.
    if (a.state == "grace" && now >= a.trial_ends_at + prices_.grace_days * kBillingDayMs)
      set("UPDATE billing_accounts SET state = 'expired' WHERE workspace_id = ? AND state = 'grace'", {});
    // The state stays active while the charge is under way; the provider's event starts the next
    // period or marks the team past_due.
    if (a.state == "active" && a.renews_at && now >= *a.renews_at) {
      // Without a customer there is nobody to charge, so the plan ends just as a cancelled one
      // does.
      if (a.cancel_at_period_end || !a.customer_id) {
        set("UPDATE billing_accounts SET state = 'expired' WHERE workspace_id = ? AND state = 'active'", {});
      } else {
        // The full price of the seats plus what proration left pending: 5 seats at, say, 8,000,000
        // with 2,000,000 pending make 42,000,000. The key names the team, the period and the
        // attempt, as in "t1|renewal|1700000000000|1", so each repeat of this step produces the
        // same key.
        charge = RenewalCharge{team,
                               *a.customer_id,
                               a.seats * prices_.seat_price_micro + a.pending,
                               *a.renews_at,
                               1,
                               team + "|renewal|" + std::to_string(*a.renews_at) + "|1"};
      }
    }
    const auto& retries = renewal_retry_days();
    // The number of failures picks the waiting time: after 1 failure retries[0] applies, after 2
    // retries[1]. Days count from renews_at, not from the last failure. The bounds on
    // failed_attempts keep the index inside the list.
    if (a.state == "past_due" && a.renews_at && a.customer_id && a.failed_attempts >= 1 &&
        a.failed_attempts <= static_cast<std::int64_t>(retries.size()) &&
        now >= *a.renews_at + retries[static_cast<std::size_t>(a.failed_attempts - 1)] * kBillingDayMs) {
      // After 2 failures this is attempt 3, and the key ends in "|3". The new number is what
      // allows a new charge; the old key would count as charged already.
      auto attempt = a.failed_attempts + 1;
      charge =
          RenewalCharge{team,
                        *a.customer_id,
                        a.seats * prices_.seat_price_micro + a.pending,
                        *a.renews_at,
                        attempt,
                        team + "|renewal|" + std::to_string(*a.renews_at) + "|" + std::to_string(attempt)};
    }
    tx.commit();
  }
  if (charge) {
    try {
      // Charged at most once per key: a tick that repeats before the outcome arrives changes nothing.
      provider_->charge_renewal(*charge);
    } catch (const ProviderUnavailable&) {
      // Nothing was written for the charge, so the next settle() finds the same condition and
      // tries again under the same key.
      std::cerr << "[billing] renewal charge postponed: provider unavailable\n";
    }
  }
  if (changed) announce(team);
}

// Answers without settling, so it must itself count expired included credit as 0. Each part is
// held at 0 or above separately: included 5,000,000 with a balance of -2,000,000 gives 5,000,000,
// not 3,000,000.
std::int64_t BillingService::credit_left(const std::string& team) {
  ensure_account(team);
  auto a = load(s_.db, team);
  auto included = a.included_expires_at && now_ms() + a.offset >= *a.included_expires_at ? 0 : a.included;
  return std::max<std::int64_t>(included, 0) + std::max<std::int64_t>(a.balance, 0);
}

// Draws on included credit first, then on the balance, and returns how much came from each. A
// spend of 7 against 5 included and a balance of 4 takes 5 and 2; a spend of 12 takes 5 and 4, and
// the 3 left over are not drawn. An unknown kind throws, and an amount of 0 or less returns an
// empty draw with no ledger entry.
BillingService::SpendDraw BillingService::record_spend(const std::string& team, const std::string& kind,
                                                       std::int64_t micros, const std::string& ref) {
  if (kind != "token_spend" && kind != "compute_spend") throw std::invalid_argument("unknown spend kind");
  SpendDraw draw;
  if (micros <= 0) return draw;
  ensure_account(team);
  // Each draw is conditional on the figures it was computed from, so a grant or top-up applied meanwhile
  // (another node's webhook) is never overwritten; a lost race reads again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Must be read anew on each pass, since the UPDATE below matches only the figures seen here.
    auto a = load(s_.db, team);
    auto now = now_ms() + a.offset;
    auto included = a.included_expires_at && now >= *a.included_expires_at ? 0 : a.included;
    draw.from_included = std::min(micros, std::max<std::int64_t>(included, 0));
    draw.from_balance = std::min(micros - draw.from_included, std::max<std::int64_t>(a.balance, 0));
    // Compares with the stored a.included, not with the figure after expiry. For lapsed credit the
    // two differ, and the row then gets 0 written, which clears the credit as settle() would.
    if (s_.db.exec("UPDATE billing_accounts SET included_micro = ?, balance_micro = balance_micro - ? WHERE "
                   "workspace_id = ? AND included_micro = ? AND balance_micro = ?",
                   {included - draw.from_included, draw.from_balance, team, a.included, a.balance}) > 0) {
      // Records the full cost, even where the credit covered just a part of it.
      ledger(s_.db, team, kind, -micros, ref, now_ms());
      return draw;
    }
  }
  // Reached after five lost races, with nothing drawn and no ledger entry written.
  throw std::runtime_error("the team's credit kept changing while a spend was drawn");
}

// Replaces both figures outright and writes no ledger entry. The expiry time stays, so included
// credit set after it has passed still counts as 0 in credit_left().
void BillingService::set_credit(const std::string& team, std::int64_t included_micro,
                                std::int64_t balance_micro) {
  ensure_account(team);
  s_.db.exec("UPDATE billing_accounts SET included_micro = ?, balance_micro = ? WHERE workspace_id = ?",
             {included_micro, balance_micro, team});
}

// A past_due team still counts as subscribed while its retries run; trialing and grace do not. It
// reads the stored state without settling, so a deadline that has just passed may not show yet.
bool subscription_in_force(Database& db, const std::string& team) {
  return db.count(
             "SELECT COUNT(*) FROM billing_accounts WHERE workspace_id = ? AND state IN ('active', "
             "'past_due')",
             {team}) > 0;
}

// Collects the ids before settling, so no query is being read while settle() writes. A team that
// throws is logged and the rest still get their turn. Teams without an account row are not
// visited.
void BillingService::settle_all() {
  std::vector<std::string> teams;
  s_.db.query("SELECT workspace_id FROM billing_accounts", {},
              [&](const Row& r) { teams.push_back(r.text(0)); });
  for (const auto& team : teams) {
    try {
      settle(team);
    } catch (const std::exception& e) {
      std::cerr << "[billing] settling a team failed: " << e.what() << '\n';
    }
  }
}

// Shifts add up: 3 days and then 4 leave the clock 7 days ahead. Settling at once applies whatever
// deadlines the jump passed.
void BillingService::advance(const std::string& team, std::int64_t days) {
  ensure_account(team);
  s_.db.exec("UPDATE billing_accounts SET clock_offset_ms = clock_offset_ms + ? WHERE workspace_id = ?",
             {days * kBillingDayMs, team});
  settle(team);
}

// Settles first so that the state and seats shown are current. Managing the plan needs a stored
// customer as well as the right to change it, matching the check in portal().
json BillingService::status(const std::string& team, bool can_change) {
  settle(team);
  auto a = load(s_.db, team);
  return {{"chat",
           {{"state", a.state},
            {"trialEndsAt", shown(a.trial_ends_at, a.offset)},
            {"renewsAt", shown(a.renews_at, a.offset)},
            {"cancelAtPeriodEnd", a.cancel_at_period_end},
            {"seats", a.seats},
            {"seatPriceMicro", prices_.seat_price_micro},
            {"canChange", can_change},
            {"canManage", can_change && a.customer_id.has_value()}}},
          {"credit",
           {{"includedMicro", a.included},
            {"includedExpiresAt", shown(a.included_expires_at, a.offset)},
            {"balanceMicro", a.balance},
            {"perSeatMicro", prices_.included_per_seat_micro}}},
          {"bots",
           {{"trialEndsAt", shown(a.bots_trial_ends_at, a.offset)},
            {"trialGrantMicro", prices_.starter_grant_micro}}}};
}

json BillingService::account_details(const std::string& team) {
  settle(team);
  auto a = load(s_.db, team);
  return {{"seats", a.seats},
          {"customerId", a.customer_id ? json(*a.customer_id) : json(nullptr)},
          {"pendingMicro", a.pending},
          {"failedAttempts", a.failed_attempts},
          {"version", a.version},
          {"periodStart", shown(a.period_start, a.offset)},
          {"renewsAt", shown(a.renews_at, a.offset)}};
}

// Returns the address of the provider's page and changes no plan itself; the account moves when
// the checkout.completed event is applied. Settling first gives the current seat count and state
// for the order.
std::string BillingService::checkout(const std::string& team, bool start_now) {
  settle(team);
  auto a = load(s_.db, team);
  if (a.state == "active" || a.state == "past_due") throw ApiError(409, "already_subscribed");
  // Paid on the provider's page, but its event has not been applied yet: a second checkout would pay twice.
  for (const auto& payment : provider_->recent_paid_checkouts(team, 30 * 60 * 1000))
    if (s_.db.count("SELECT COUNT(*) FROM billing_payments WHERE provider_payment_id = ?", {payment}) == 0)
      throw ApiError(409, "checkout_pending");
  // During the trial a plain subscription starts paying when the trial ends; "start now" pays today.
  bool deferred = a.state == "trialing" && !start_now;
  // A deferred order costs 0 and saves the card, and apply_event() reads that 0 as a start at the
  // trial's end. With 4 seats, "start now" orders 4 times the seat price. The key ends in "later"
  // or "now", so the two choices do not share an open page.
  CheckoutOrder order{team, "subscription", deferred ? 0 : a.seats * prices_.seat_price_micro,
                      0,    !deferred,      team + "|subscription|" + (deferred ? "later" : "now")};
  try {
    return provider_->open_checkout(order);
  } catch (const ProviderUnavailable& e) {
    // After a timeout it is not known whether the page was created, so the client gets a different
    // answer from the plain outage below.
    if (e.timed_out) throw ApiError(409, "checkout_uncertain");
    throw ApiError(503, "payment_unavailable");
  }
}

// A pack is a number of whole dollars: pack 20 orders 20 * kMicroPerUsd. The state of the plan
// plays no part, and the credit arrives with the provider's event.
std::string BillingService::topup(const std::string& team, std::int64_t pack) {
  ensure_account(team);
  CheckoutOrder order{team, "topup", pack * kMicroPerUsd,
                      pack, false,   team + "|topup|" + std::to_string(pack)};
  try {
    return provider_->open_checkout(order);
  } catch (const ProviderUnavailable& e) {
    if (e.timed_out) throw ApiError(409, "checkout_uncertain");
    throw ApiError(503, "payment_unavailable");
  }
}

std::string BillingService::portal(const std::string& team) {
  ensure_account(team);
  auto a = load(s_.db, team);
  // The customer id comes from a subscription checkout, so a team that has only bought top-ups has
  // no portal.
  if (!a.customer_id) throw ApiError(409, "no_customer");
  try {
    return provider_->open_portal(team, *a.customer_id);
  } catch (const ProviderUnavailable&) {
    throw ApiError(503, "payment_unavailable");
  }
}

// Pages by position instead of by offset: newest first, with the id deciding between payments of
// the same time, so a payment arriving between two requests does not shift the following pages.
json BillingService::history(const std::string& team, const std::optional<std::string>& cursor) {
  constexpr std::int64_t kPage = 20;
  // The first page starts above every stored time. The id "~" sorts after the "bp_" ids that
  // record_payment() gives.
  std::int64_t before_at = INT64_MAX;
  std::string before_id = "~";
  if (cursor && !cursor->empty()) {
    // A cursor is the time and id of the last item delivered, such as "1700000000000~bp_x".
    // Anything but digits before the first "~", or nothing after it, is answered with 400.
    auto sep = cursor->find('~');
    bool ok = sep != std::string::npos && sep > 0 && sep < 20 && sep + 1 < cursor->size();
    for (std::size_t i = 0; ok && i < sep; ++i) ok = (*cursor)[i] >= '0' && (*cursor)[i] <= '9';
    if (!ok) throw ApiError(400, "validation", {{"field", "cursor"}});
    before_at = std::stoll(cursor->substr(0, sep));
    before_id = cursor->substr(sep + 1);
  }
  json items = json::array();
  std::string last_id;
  std::int64_t last_at = 0;
  s_.db.query(
      "SELECT id, kind, paid_at, amount_micro, receipt_url FROM billing_payments WHERE workspace_id = ? AND "
      "(paid_at < ? OR (paid_at = ? AND id < ?)) ORDER BY paid_at DESC, id DESC LIMIT ?",
      {team, before_at, before_at, before_id, kPage + 1}, [&](const Row& r) {
        // One row more than a page is asked for. Row 21 is not delivered; it just shows that
        // another page exists, and last_at keeps the time of row 20.
        if (static_cast<std::int64_t>(items.size()) == kPage) {
          last_id = "more";
          return;
        }
        items.push_back({{"id", r.text(0)},
                         {"kind", r.text(1)},
                         {"paidAt", iso8601(r.integer(2))},
                         {"amountMicro", r.integer(3)},
                         {"receiptUrl", r.opt_text(4) ? json(*r.opt_text(4)) : json(nullptr)}});
        last_at = r.integer(2);
      });
  json next = nullptr;
  // Built from the last delivered item, because the query takes rows strictly below the cursor;
  // using row 21 would skip it.
  if (last_id == "more") next = std::to_string(last_at) + "~" + items.back()["id"].get<std::string>();
  return {{"items", items}, {"nextCursor", next}};
}

// Returns true when the payment is new, which is what lets apply_event() add top-up credit once.
// It writes the history row and leaves credit and plan to the caller.
bool BillingService::record_payment(const std::string& team, const std::string& kind,
                                    const std::string& payment_id, std::int64_t amount, std::int64_t paid_at,
                                    const std::string& receipt_url) {
  // Keyed on the provider's payment id: the same payment is never counted twice.
  return s_.db.exec(
             "INSERT INTO billing_payments (id, provider_payment_id, workspace_id, kind, amount_micro, "
             "paid_at, "
             "receipt_url) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (provider_payment_id) DO NOTHING",
             {random_id("bp_", 20), payment_id, team, kind, amount, paid_at, receipt_url}) > 0;
}

// Returns true when the event was new and recorded, even if it turned out stale and changed
// nothing, and false for a repeated or unknown one. The account moves only if the event still fits
// it: same customer, same period, newer attempt or version.
bool BillingService::apply_event(const json& event) {
  auto id = event.value("id", std::string());
  auto type = event.value("type", std::string());
  // A missing or odd "data" becomes an empty object, so the team id comes out empty and the event
  // is refused with 400.
  const auto& data = event.contains("data") && event["data"].is_object() ? event["data"] : json::object();
  auto team = data.value("teamId", std::string());
  if (id.empty() || id.size() > 100 || team.empty()) throw ApiError(400, "validation");
  static const std::vector<std::string> known{"checkout.completed", "invoice.paid", "invoice.payment_failed",
                                              "subscription.updated", "subscription.deleted"};
  // Checked before the id is stored, so an event of an unknown type leaves no trace in
  // billing_events.
  if (std::find(known.begin(), known.end(), type) == known.end()) {
    std::cerr << "[billing] webhook event of an unknown type ignored\n";
    return false;
  }
  // Covers the event id together with its effects. If a later step throws, the id is rolled back
  // too, and a new delivery is applied in full.
  auto tx = s_.db.transaction();
  // Delivered again: applied the first time.
  if (s_.db.exec(
          "INSERT INTO billing_events (id, type, received_at) VALUES (?, ?, ?) ON CONFLICT (id) DO NOTHING",
          {id, type, now_ms()}) == 0)
    return false;
  ensure_account(team);
  auto a = load(s_.db, team);
  auto now = now_ms() + a.offset;
  auto customer = data.value("customerId", std::string());
  auto update = [&](const std::string& sql, std::vector<DbValue> params) {
    params.push_back(team);
    s_.db.exec(sql, params);
  };
  // The operator hears of each change that moves money or the plan, in the event's transaction.
  auto tell_operator = [&](const std::string& what) {
    if (!operator_mail_configured()) return;
    // The left join keeps a workspace whose creator no longer exists; the mail then has an empty
    // address for that person.
    auto about = s_.db.one<std::pair<std::string, std::string>>(
        "SELECT w.name, COALESCE(u.email, '') FROM workspaces w LEFT JOIN users u ON u.id = w.created_by "
        "WHERE "
        "w.id = ?",
        {team}, [](const Row& r) {
          return std::pair{r.text(0), r.text(1)};
        });
    if (about) notify_operator(s_, "billing", what + ": " + about->first, about->first, about->second);
  };
  // Cuts to whole cents without rounding: 12,345,678 becomes "$12.34", and 50,000 becomes "$0.05"
  // with the zero put in.
  auto dollars = [](std::int64_t micro) {
    auto cents = micro / 10'000;
    auto part = std::to_string(cents % 100);
    return "$" + std::to_string(cents / 100) + "." + (part.size() < 2 ? "0" + part : part);
  };
  // Starts a month at the given time. Included credit is set, not added, so what was left of the
  // last period lapses. Pending goes back to 0 because the renewal charge contained it. Seats are
  // the stored count; if members changed since, the next settle() prorates the difference.
  auto full_period = [&](std::int64_t start) {
    auto renews = add_months(start, 1);
    auto included = a.seats * prices_.included_per_seat_micro;
    update(
        "UPDATE billing_accounts SET state = 'active', period_start = ?, renews_at = ?, included_micro = ?, "
        "included_expires_at = ?, pending_micro = 0, failed_attempts = 0 WHERE workspace_id = ?",
        {start, renews, included, renews});
    ledger(s_.db, team, "included", included, "period", now);
  };
  if (type == "checkout.completed") {
    auto amount = data.value("amountMicro", std::int64_t{0});
    auto payment = data.value("paymentId", std::string());
    auto receipt = data.value("receiptUrl", std::string());
    if (data.value("kind", std::string()) == "topup") {
      // A payment reported again under another event id gets no second credit.
      if (record_payment(team, "topup", payment, amount, now, receipt)) {
        update("UPDATE billing_accounts SET balance_micro = balance_micro + ? WHERE workspace_id = ?",
               {amount});
        ledger(s_.db, team, "topup", amount, payment, now);
        tell_operator("Credit top-up of " + dollars(amount));
      }
    } else {
      // A deferred start moves no money and so gets no line in the payment history.
      if (amount > 0) record_payment(team, "subscription", payment, amount, now, receipt);
      // A new customer starts its own version count.
      update(
          "UPDATE billing_accounts SET customer_id = ?, cancel_at_period_end = 0, version = ? WHERE "
          "workspace_id = ?",
          {customer, data.value("version", std::int64_t{1})});
      // A team already subscribed takes on the new customer, but its current period and credit
      // stay as they are.
      if (a.state != "active" && a.state != "past_due") {
        tell_operator(amount > 0 ? "Subscription paid (" + dollars(amount) + ")" : "Subscription started");
        // A deferred checkout on day 10 of a trial ending on day 14 stores period_start as day 10
        // and renews_at as day 14. settle() then makes the first charge on day 14, and the starter
        // credit is left alone until it is paid.
        if (amount > 0) {
          full_period(now);
        } else {
          // Paying from the trial's end: the first invoice falls due then.
          update(
              "UPDATE billing_accounts SET state = 'active', period_start = ?, renews_at = ?, "
              "failed_attempts = 0 "
              "WHERE workspace_id = ?",
              {now, std::max(a.trial_ends_at, now)});
        }
      }
    }
  } else if (type == "invoice.paid") {
    auto period = data.value("periodStart", std::int64_t{0});
    // Recorded before the checks below, since the money was received whether or not the period
    // still matches.
    record_payment(team, "subscription", data.value("paymentId", std::string()),
                   data.value("amountMicro", std::int64_t{0}), now, data.value("receiptUrl", std::string()));
    // Only the period still owed moves the plan on; a late copy for a paid period only records money.
    if (a.customer_id == customer && a.renews_at == period &&
        (a.state == "active" || a.state == "past_due")) {
      // Starts at the old renewal time, not at the time of payment: a renewal due on 1 March and
      // paid on 4 March runs to 1 April, so late payment does not move the billing day.
      full_period(period);
      tell_operator("Renewal paid");
    }
  } else if (type == "invoice.payment_failed") {
    auto period = data.value("periodStart", std::int64_t{0});
    auto attempt = data.value("attempt", std::int64_t{1});
    // Stale when the period was paid meanwhile or a later attempt was already heard of.
    if (a.customer_id == customer && a.renews_at == period && attempt > a.failed_attempts &&
        (a.state == "active" || a.state == "past_due")) {
      // With, say, 3 retry days, failures 1 to 3 leave the team past_due with a retry to come, and
      // failure 4 has no retry left and ends the plan.
      bool last = attempt > static_cast<std::int64_t>(renewal_retry_days().size());
      update("UPDATE billing_accounts SET state = ?, failed_attempts = ? WHERE workspace_id = ?",
             {std::string(last ? "expired" : "past_due"), attempt});
      tell_operator(last ? "Subscription ended after failed payments" : "Renewal payment failed");
    }
  } else {
    auto version = data.value("version", std::int64_t{0});
    // Versions rise with each change at the provider, so an older event arriving late is dropped
    // here. Its id stays recorded all the same.
    if (a.customer_id == customer && version > a.version) {
      // Sets the flag alone; the plan runs on until settle() finds renews_at reached.
      if (type == "subscription.updated")
        update("UPDATE billing_accounts SET cancel_at_period_end = ?, version = ? WHERE workspace_id = ?",
               {static_cast<std::int64_t>(data.value("cancelAtPeriodEnd", false)), version});
      else {
        update("UPDATE billing_accounts SET state = 'expired', version = ? WHERE workspace_id = ?",
               {version});
        tell_operator("Subscription ended");
      }
    }
  }
  tx.commit();
  announce(team);
  return true;
}

}  // namespace brindlow::server
