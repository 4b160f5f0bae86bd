// The pure parts of billing: proration, calendar months, renewal retries, webhook signatures, test cards.
#include <sodium.h>

#include <chrono>
#include <cmath>

#include "server/billing/billing.hpp"
#include "server/util/crypto.hpp"

namespace brindlow::server {

namespace {
__extension__ typedef __int128 wide;
}  // namespace

// Returns whole cents in micro-dollars, negative when seats are removed. At 10,000,000 per seat
// with a third of the period left, one added seat costs 3,330,000 and one removed seat gives
// -3,340,000.
std::int64_t prorate_micro(std::int64_t per_seat_micro, std::int64_t seat_delta, std::int64_t remaining_ms,
                           std::int64_t period_ms) {
  if (seat_delta == 0 || period_ms <= 0 || remaining_ms <= 0) return 0;
  // Caps the share at one full period, so the amount can't exceed the price of the seats.
  if (remaining_ms > period_ms) remaining_ms = period_ms;
  constexpr std::int64_t cent = kMicroPerUsd / 100;
  // Exact in 128 bits: price × seats × remaining can pass 2^63 for long periods and large teams.
  wide exact = static_cast<wide>(per_seat_micro) * (seat_delta < 0 ? -seat_delta : seat_delta) * remaining_ms;
  wide cents = exact / (static_cast<wide>(period_ms) * cent);
  bool whole = exact % (static_cast<wide>(period_ms) * cent) == 0;
  // Charges round down; credits round up in size.
  if (seat_delta < 0 && !whole) cents += 1;
  auto micro = static_cast<std::int64_t>(cents * cent);
  return seat_delta < 0 ? -micro : micro;
}

// Keeps the time of day in UTC and clamps the day to the target month: 31 January plus one month
// is 28 February, or 29 in a leap year. Adding a month to that result gives the 28th or 29th of
// March, so repeated steps don't return to the 31st.
std::int64_t add_months(std::int64_t ms, int months) {
  using namespace std::chrono;
  sys_time<milliseconds> t{milliseconds{ms}};
  auto day = floor<days>(t);
  auto in_day = t - day;
  year_month_day ymd{day};
  auto ym = year_month{ymd.year(), ymd.month()} + std::chrono::months{months};
  auto last = year_month_day_last{ym.year(), month_day_last{ym.month()}}.day();
  auto d = ymd.day() > last ? last : ymd.day();
  sys_days moved{year_month_day{ym.year(), ym.month(), d}};
  return duration_cast<milliseconds>((moved + in_day).time_since_epoch()).count();
}

const std::vector<int>& renewal_retry_days() {
  static const std::vector<int> days{1, 3, 5};
  return days;
}

namespace {
std::string hmac_hex(const std::string& secret, const std::string& message) {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  crypto_auth_hmacsha256_final(&state, mac);
  // Two digits per byte, plus one place for the terminating NUL that sodium_bin2hex writes.
  char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return hex;
}
}  // namespace

// The timestamp is part of the signed message, so a changed t no longer matches v1.
std::string webhook_signature(const std::string& secret, std::int64_t unix_seconds, const std::string& body) {
  auto t = std::to_string(unix_seconds);
  return "t=" + t + ",v1=" + hmac_hex(secret, t + "." + body);
}

SignatureCheck verify_webhook_signature(const std::string& secret, const std::string& header,
                                        const std::string& body, std::int64_t now_s,
                                        std::int64_t tolerance_s) {
  std::string t, v1;
  std::size_t start = 0;
  // Unknown parts are ignored, and if t or v1 appears twice the last one counts.
  while (start <= header.size()) {
    auto end = header.find(',', start);
    if (end == std::string::npos) end = header.size();
    auto part = header.substr(start, end - start);
    if (part.rfind("t=", 0) == 0) t = part.substr(2);
    if (part.rfind("v1=", 0) == 0) v1 = part.substr(3);
    start = end + 1;
  }
  // At most 12 digits, so that stoll below can't overflow.
  if (t.empty() || t.size() > 12 || v1.size() != crypto_auth_hmacsha256_BYTES * 2)
    return SignatureCheck::malformed;
  for (char ch : t)
    if (ch < '0' || ch > '9') return SignatureCheck::malformed;
  auto expected = hmac_hex(secret, t + "." + body);
  // Compared before the age is looked at, so stale means correctly signed but outside the
  // tolerance.
  if (!constant_time_equal(expected, v1)) return SignatureCheck::mismatch;
  auto at = std::stoll(t);
  // Works in both directions: with a tolerance of 300, a timestamp 301 seconds ahead is as stale
  // as one 301 seconds old.
  if (std::llabs(now_s - at) > tolerance_s) return SignatureCheck::stale;
  return SignatureCheck::ok;
}

TestCard test_card(const std::string& digits) {
  if (digits == "4242424242424242") return TestCard::pays;
  if (digits == "4000000000000002") return TestCard::declined;
  if (digits == "4000002760003184") return TestCard::needs_authorisation;
  // Only the first and last four digits matter here; the eight between can be anything. Spaces
  // aren't removed, so a number typed in groups is unknown.
  if (digits.size() == 16 && digits.rfind("4000", 0) == 0) {
    auto last = digits.substr(12);
    if (last == "9995") return TestCard::insufficient_funds;
    if (last == "0341") return TestCard::fails_renewals;
  }
  return TestCard::unknown;
}

}  // namespace brindlow::server
