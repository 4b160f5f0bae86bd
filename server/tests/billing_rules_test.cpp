// Billing's pure rules: prorated seat changes at the edges of a period, calendar months, webhook
// signatures and the stand-in's test cards.
#include <gtest/gtest.h>

#include "server/billing/billing.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

using namespace brindlow::server;

// Amounts are in millionths, so a cent is 10'000, and results round down to a whole cent, towards
// minus infinity. A third of 8'000'000 is 2'666'666: a charge becomes 2'660'000 and a credit
// -2'670'000, both to the customer's gain.
TEST(BillingRules, SeatChangesAreProratedToTheCentInTheCustomersFavour) {
  constexpr std::int64_t price = 8'000'000;
  constexpr std::int64_t period = 30 * kBillingDayMs;
  struct Case {
    const char* name;
    std::int64_t delta, remaining, period, expected;
  };
  // Time left is capped at one period, and an empty period must give 0 instead of dividing by
  // zero. In the last case price times seats is already 8e11, so multiplying by a month of
  // milliseconds would pass 64 bits.
  const Case cases[] = {
      {"a whole period", 1, period, period, 8'000'000},
      {"half a period", 1, period / 2, period, 4'000'000},
      {"a third rounds a charge down", 1, period / 3, period, 2'660'000},
      {"a third rounds a credit up", -1, period / 3, period, -2'670'000},
      {"two seats", 2, period, period, 16'000'000},
      {"the last millisecond charges nothing", 1, 1, period, 0},
      {"the last millisecond still credits a cent", -1, 1, period, -10'000},
      {"the period is over", 1, 0, period, 0},
      {"more than a period left counts as one", 1, 2 * period, period, 8'000'000},
      {"no seat change", 0, period, period, 0},
      {"an empty period", 1, 0, 0, 0},
      {"a huge team does not overflow", 100'000, 31 * kBillingDayMs, 31 * kBillingDayMs, 800'000'000'000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(prorate_micro(price, c.delta, c.remaining, c.period), c.expected) << c.name;
}

// The day is clamped to the length of the target month, so 31 January gives 28 February, or the
// 29th in leap year 2028. The time of day survives to the millisecond, and December rolls into the
// next year.
TEST(BillingRules, RenewalsFallOnTheSameDayNextMonthOrItsLastDay) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-12-18T04:00:00.000Z", "2027-01-18T04:00:00.000Z"},
      {"2026-01-31T10:30:00.000Z", "2026-02-28T10:30:00.000Z"},
      {"2028-01-31T00:00:00.000Z", "2028-02-29T00:00:00.000Z"},
      {"2026-03-31T23:59:59.999Z", "2026-04-30T23:59:59.999Z"},
  };
  for (const auto& [from, to] : cases) EXPECT_EQ(iso8601(add_months(*parse_iso8601(from), 1)), to) << from;
}

// The header holds a time in seconds, a comma and the signature. Times up to 300 seconds old are
// accepted and 301 is stale, in the past or the future. A header that cannot be parsed is
// malformed, which is kept apart from a well-formed signature that does not match.
TEST(BillingRules, WebhookSignaturesCoverTheRawBodyAndTheTime) {
  crypto_init();
  const std::string secret = "whsec-for-the-test-0123456789";
  const std::string body = R"({"id":"evt_1","type":"invoice.paid"})";
  const std::int64_t now = 1'800'000'000;
  auto good = webhook_signature(secret, now, body);
  struct Case {
    const char* name;
    std::string header, body;
    SignatureCheck expected;
  };
  // The changed time is only one second off, well inside the window, so that case can fail only on
  // the signature. Cutting two characters off the signature makes it malformed, not a mismatch.
  const Case cases[] = {
      {"as signed", good, body, SignatureCheck::ok},
      {"another body", good, body + " ", SignatureCheck::mismatch},
      {"another key", webhook_signature(secret + "x", now, body), body, SignatureCheck::mismatch},
      {"five minutes old", webhook_signature(secret, now - 300, body), body, SignatureCheck::ok},
      {"older than five minutes", webhook_signature(secret, now - 301, body), body, SignatureCheck::stale},
      {"from the future", webhook_signature(secret, now + 301, body), body, SignatureCheck::stale},
      {"time changed after signing", "t=" + std::to_string(now - 1) + good.substr(good.find(',')), body,
       SignatureCheck::mismatch},
      {"no header", "", body, SignatureCheck::malformed},
      {"no time", good.substr(good.find(',') + 1), body, SignatureCheck::malformed},
      {"short signature", good.substr(0, good.size() - 2), body, SignatureCheck::malformed},
      {"a signed time that is not a number", "t=12a4," + good.substr(good.find(',') + 1), body,
       SignatureCheck::malformed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(verify_webhook_signature(secret, c.header, c.body, now), c.expected) << c.name;
}

// A number outside the table is unknown even if it looks like a card, and so is a listed number
// cut short: twelve digits of 4242 do not pay.
TEST(BillingRules, TestCardsBehaveAsDocumented) {
  const std::pair<const char*, TestCard> cases[] = {
      {"4242424242424242", TestCard::pays},
      {"4000000000000002", TestCard::declined},
      {"4000000000009995", TestCard::insufficient_funds},
      {"4000000000000341", TestCard::fails_renewals},
      {"4000002760003184", TestCard::needs_authorisation},
      {"4111111111111111", TestCard::unknown},
      {"424242424242", TestCard::unknown},
  };
  for (const auto& [digits, expected] : cases) EXPECT_EQ(test_card(digits), expected) << digits;
}
