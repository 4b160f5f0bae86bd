// The operator console's figures: the whole service across teams, for the service's operators only. Each
// route checks the operator right itself, and no answer is kept by any cache on the way: these are other
// people's names and addresses.
#include <algorithm>
#include <cctype>
#include <map>

#include "server/app/billing_settings.hpp"
#include "server/app/operator_mail.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// Days are counted on the Korean calendar, where the service's operators work.
constexpr std::int64_t kKstOffsetMs = 9 * 3600000;
// Used three ways that must agree: as the LIMIT, as the OFFSET step and as the pageSize reported
// in the answer.
constexpr std::int64_t kPageSize = 25;
constexpr std::size_t kMaxQueryCodePoints = 100;

// Compares without regard to ASCII case. The lengths are checked first because std::equal reads b
// for as many characters as a has. The casts to unsigned char are needed since std::tolower is
// undefined for negative values, which a plain char can hold for non-ASCII bytes.
bool same_address(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Throws instead of returning a flag, so a handler that calls it first runs no query and builds no
// answer for anyone else.
void require_operator(Services& s, const Call& c) {
  if (!is_service_operator(s, c.identity().user_id)) throw ApiError(403, "operator_only");
}

// 7 or 90 days, anything else 30.
std::int64_t period_days(const Request& req) {
  auto v = req.query_param("days").value_or("");
  return v == "7" ? 7 : v == "90" ? 90 : 30;
}

// Numbers the Korean calendar day a UTC instant falls in, counting from 1970-01-01 as day 0.
// Shifting by nine hours before dividing moves the day boundary: 15:00 UTC is already midnight in
// Korea, so 1970-01-01 15:00 UTC gives day 1 while 14:59 gives day 0. The division truncates
// toward zero, so this holds for times from 1970 on.
std::int64_t day_of(std::int64_t ms) {
  return (ms + kKstOffsetMs) / kDayMs;
}

// Midnight (Korean time) of the first day of a period that ends today.
std::int64_t period_start(std::int64_t days, std::int64_t now) {
  // Today counts as one of the days, hence days - 1: with 7 days and today being day 20000, the
  // period starts on day 19994. Taking the offset off again turns Korean midnight back into a UTC
  // instant, which can be compared with stored timestamps.
  return (day_of(now) - (days - 1)) * kDayMs - kKstOffsetMs;
}

// The search text as a LIKE pattern: trimmed, at most 100 code points, its wildcards taken literally.
std::string like_pattern(const Request& req) {
  auto q = trim(req.query_param("q").value_or(""));
  auto points = utf8_code_points(q);
  // Stays empty when the text is missing, blank or not valid UTF-8. The pattern is then "%%",
  // which matches any text, so the lists come back unfiltered.
  std::string cut;
  if (points) {
    // Counts code points, not bytes, so the cut never falls inside a multi-byte character.
    std::size_t n = 0;
    for (auto cp : *points) {
      if (n++ == kMaxQueryCodePoints) break;
      append_utf8(cut, cp);
    }
  }
  std::string out = "%";
  // Walking bytes is fine here: in UTF-8 the bytes of '%', '_' and '\' never occur inside a longer
  // character. The backslash must be escaped too, as the queries name it in their ESCAPE clause.
  // Lowercasing pairs with LOWER() on the columns. For example, "50%_A" becomes "%50\%\_a%".
  for (char ch : cut) {
    if (ch == '%' || ch == '_' || ch == '\\') out += '\\';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return out + "%";
}

// 1 to 10000, written without leading zeros; anything else is the first page.
std::int64_t page_number(const Request& req) {
  auto v = req.query_param("page").value_or("");
  // The length limit also keeps std::stoll below within range, so it cannot throw on a long run of
  // digits. "0", "007" and "-3" all fail on the first character.
  if (v.empty() || v.size() > 5 || v[0] < '1' || v[0] > '9') return 1;
  if (!std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return 1;
  auto n = std::stoll(v);
  // Five digits still allow 10001 to 99999, which fall back to the first page instead of being
  // clamped to the last allowed one. The largest offset a query sees is therefore 9999 * 25 =
  // 249975.
  return n > 10000 ? 1 : n;
}

json iso_or_null(const std::optional<std::int64_t>& ms) {
  return ms ? json(iso8601(*ms)) : json(nullptr);
}

// A human message: sent by a person, not removed.
constexpr const char* kHumanMessages =
    "messages msg JOIN members mm ON mm.id = msg.member_id WHERE mm.kind = 'user' AND msg.deleted_at IS NULL";

// Expects billing_accounts under the alias b. A team without a billing row, as the LEFT JOIN in
// customers yields, has NULL in each b column, fails every WHEN and ends as 'none'. An expired
// account counts as 'ended' only if it has a customer id.
constexpr const char* kSubscriptionCase =
    "CASE WHEN b.state = 'active' THEN 'active' WHEN b.state = 'past_due' THEN 'past_due' "
    "WHEN b.state = 'expired' AND b.customer_id IS NOT NULL THEN 'ended' ELSE 'none' END";

// The operator notices: how many wait, went out or used every attempt, and the latest twenty.
json mail_figures(Services& s) {
  auto counts = operator_notice_counts(s.db);
  json recent = json::array();
  for (const auto& n : recent_operator_notices(s.db, 20))
    recent.push_back({{"id", std::to_string(n.id)},
                      {"name", n.about_name},
                      {"recipient", n.recipient},
                      {"email", n.about_email.empty() ? json(nullptr) : json(n.about_email)},
                      {"kind", n.kind},
                      {"subject", n.subject},
                      {"createdAt", iso8601(n.created_at)},
                      {"sentAt", iso_or_null(n.sent_at)},
                      {"attempts", n.attempts},
                      {"lastError", n.last_error ? json(*n.last_error) : json(nullptr)}});
  return {{"pending", counts.pending}, {"sent", counts.sent}, {"failed", counts.failed}, {"recent", recent}};
}

// Takes the clock once, so the totals, the daily series and generatedAt all rest on the same
// instant and the same start of period.
json overview(Services& s, std::int64_t days) {
  auto now = now_ms();
  auto start = period_start(days, now);
  auto& db = s.db;
  // Sums the size of each ledger entry whatever its sign, so debits and credits both come out
  // positive. SUM over no rows is NULL, which COALESCE turns into 0, and the cast gives the result
  // an integer type.
  auto spend = [&](const char* kind) {
    return db.count(
        "SELECT CAST(COALESCE(SUM(ABS(amount_micro)), 0) AS BIGINT) FROM billing_ledger WHERE kind = ? AND "
        "created_at >= ?",
        {std::string(kind), start});
  };
  // Two kinds of figure sit side by side: those bound to start cover the chosen period, the others
  // (users, teams, verifiedUsers, activatedTeams, agents, bots and the workspace counts) cover all
  // time or the present state. kHumanMessages already ends in a WHERE clause, so further
  // conditions are appended with AND.
  json totals = {
      {"users", db.count("SELECT COUNT(*) FROM users")},
      {"newUsers", db.count("SELECT COUNT(*) FROM users WHERE created_at >= ?", {start})},
      {"activeUsers",
       db.count(std::string("SELECT COUNT(DISTINCT mm.user_id) FROM ") + kHumanMessages + " AND msg.ts >= ?",
                {start})},
      {"teams", db.count("SELECT COUNT(*) FROM workspaces")},
      {"activeTeams", db.count(std::string("SELECT COUNT(DISTINCT mm.workspace_id) FROM ") + kHumanMessages +
                                   " AND msg.ts >= ?",
                               {start})},
      {"humanMessages",
       db.count(std::string("SELECT COUNT(*) FROM ") + kHumanMessages + " AND msg.ts >= ?", {start})},
      {"botMessages", db.count("SELECT COUNT(*) FROM messages msg JOIN members mm ON mm.id = msg.member_id "
                               "WHERE mm.kind = 'agent' AND msg.deleted_at IS NULL AND msg.ts >= ?",
                               {start})},
      {"tokenSpendMicro", spend("token_spend")},
      {"computeSpendMicro", spend("compute_spend")},
      {"topupMicro", spend("topup")},
      {"verifiedUsers", db.count("SELECT COUNT(*) FROM users WHERE email_verified <> 0")},
      // A team got going: two people or more, and they talked.
      {"activatedTeams",
       db.count(std::string("SELECT COUNT(*) FROM workspaces w WHERE (SELECT COUNT(*) FROM members p WHERE "
                            "p.workspace_id = w.id AND p.kind = 'user') >= 2 AND EXISTS (SELECT 1 FROM ") +
                kHumanMessages + " AND mm.workspace_id = w.id)")},
      {"agents", db.count("SELECT COUNT(*) FROM agents WHERE builtin = 0")},
      {"bots", db.count("SELECT COUNT(*) FROM platform_bots")},
      {"runningWorkspaces",
       db.count("SELECT COUNT(*) FROM platform_workspaces WHERE state IN ('running', 'starting')")},
      {"botWorkspaces", db.count("SELECT COUNT(*) FROM platform_workspaces")},
      // Agent runs do not record tokens yet.
      {"inputTokens", 0},
      {"outputTokens", 0},
      {"cachedInputTokens", 0},
      {"estimatedEvents", 0},
  };

  // One entry per day of the period, today included, zero where nothing happened.
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> per_day;
  // Seeds each day with zeros before any row is read, so quiet days still appear. With 7 days the
  // keys run from first to first + 6, the last being today.
  auto first = day_of(start);
  for (std::int64_t d = first; d < first + days; ++d) per_day[d] = {0, 0};
  // Looks the day up with find, not operator[], so that a row outside the period cannot add an
  // extra day. This can happen when Korean midnight passes after now was taken: a signup stored
  // then belongs to day first + days and is left out of the series.
  db.query("SELECT created_at FROM users WHERE created_at >= ?", {start}, [&](const Row& r) {
    auto it = per_day.find(day_of(r.integer(0)));
    if (it != per_day.end()) ++it->second.first;
  });
  // Same placing by Korean day, for messages: the pair holds signups first and human messages
  // second.
  db.query(std::string("SELECT msg.ts FROM ") + kHumanMessages + " AND msg.ts >= ?", {start},
           [&](const Row& r) {
             auto it = per_day.find(day_of(r.integer(0)));
             if (it != per_day.end()) ++it->second.second;
           });
  // The map iterates in key order, so the series runs from oldest to newest. Here the day number
  // is multiplied without taking the offset off: midnight UTC of that number prints the Korean
  // date, whereas the true start of the day, nine hours earlier, would print the date before.
  json series = json::array();
  for (const auto& [d, counts] : per_day)
    series.push_back({{"date", iso8601(d * kDayMs).substr(0, 10)},
                      {"signups", counts.first},
                      {"humanMessages", counts.second}});

  // Starts from zeros because GROUP BY returns no row for a state that no account is in. Accounts
  // in the 'none' group are read and dropped.
  json subscriptions = {{"active", 0}, {"pastDue", 0}, {"ended", 0}};
  db.query(std::string("SELECT ") + kSubscriptionCase + ", COUNT(*) FROM billing_accounts b GROUP BY 1", {},
           [&](const Row& r) {
             auto kind = r.text(0);
             if (kind == "active") subscriptions["active"] = r.integer(1);
             if (kind == "past_due") subscriptions["pastDue"] = r.integer(1);
             if (kind == "ended") subscriptions["ended"] = r.integer(1);
           });

  return {{"days", days},
          {"generatedAt", iso8601(now)},
          {"totals", totals},
          {"series", series},
          {"billingEnabled", billing_settings().provider == "standin"},
          {"subscriptions", subscriptions},
          {"mailConfigured", operator_mail_configured()},
          {"mail", mail_figures(s)}};
}

// total is the number of matches over all pages, not the length of items, so a page past the end
// has no items but still carries the real total.
json page_answer(json items, std::int64_t page, std::int64_t total) {
  return {{"items", std::move(items)}, {"page", page}, {"pageSize", kPageSize}, {"total", total}};
}

// One row per team, with its owner, its activity in the period and its balance. The count and the
// page query share the same match text, so the total and the rows follow the same filter.
json customers(Services& s, const Request& req) {
  auto start = period_start(period_days(req), now_ms());
  auto pattern = like_pattern(req);
  auto page = page_number(req);
  // The LEFT JOINs keep teams whose creator has no user row or that have no billing account.
  // COALESCE makes a missing owner compare as an empty string instead of NULL. The clause holds
  // three placeholders, so each query using it must bind the pattern three times.
  const std::string match =
      " FROM workspaces w LEFT JOIN users o ON o.id = w.created_by LEFT JOIN billing_accounts b ON "
      "b.workspace_id = w.id WHERE (LOWER(w.name) LIKE ? ESCAPE '\\' OR LOWER(COALESCE(o.name, '')) LIKE ? "
      "ESCAPE '\\' OR LOWER(COALESCE(o.email, '')) LIKE ? ESCAPE '\\')";
  auto total = s.db.count("SELECT COUNT(*)" + match, {pattern, pattern, pattern});
  json items = json::array();
  // Values bind in the order the question marks appear in the text: three starts for the
  // subqueries in the select list, three patterns for the match, then limit and offset. Adding a
  // subquery with a placeholder means adding its value at the same position. Page 3 skips 2 * 25 =
  // 50 rows. Ordering by id after created_at keeps teams created in the same millisecond in a
  // steady order from page to page.
  s.db.query(std::string("SELECT w.id, w.name, o.name, o.email, w.created_at, "
                         "(SELECT COUNT(*) FROM members p WHERE p.workspace_id = w.id AND p.kind = 'user'), "
                         "(SELECT COUNT(DISTINCT mm.id) FROM ") +
                 kHumanMessages + " AND mm.workspace_id = w.id AND msg.ts >= ?), " +
                 "(SELECT COUNT(*) FROM members p WHERE p.workspace_id = w.id AND p.kind = 'agent'), "
                 "(SELECT COUNT(*) FROM " +
                 kHumanMessages + " AND mm.workspace_id = w.id AND msg.ts >= ?), " +
                 "(SELECT CAST(COALESCE(SUM(ABS(l.amount_micro)), 0) AS BIGINT) FROM billing_ledger l WHERE "
                 "l.workspace_id = w.id AND "
                 "l.kind IN ('token_spend', 'compute_spend') AND l.created_at >= ?), "
                 "COALESCE(b.balance_micro, 0) + COALESCE(b.included_micro, 0), " +
                 kSubscriptionCase + match + " ORDER BY w.created_at DESC, w.id LIMIT ? OFFSET ?",
             {start, start, start, pattern, pattern, pattern, kPageSize, (page - 1) * kPageSize},
             [&](const Row& r) {
               // Columns are read by position, so a change to the select list must be carried
               // through to these indexes.
               items.push_back({{"id", r.text(0)},
                                {"name", r.text(1)},
                                {"ownerName", r.opt_text(2) ? json(*r.opt_text(2)) : json(nullptr)},
                                {"ownerEmail", r.opt_text(3) ? json(*r.opt_text(3)) : json(nullptr)},
                                {"createdAt", iso8601(r.integer(4))},
                                {"people", r.integer(5)},
                                {"activePeople", r.integer(6)},
                                {"bots", r.integer(7)},
                                {"messages", r.integer(8)},
                                {"inputTokens", 0},
                                {"outputTokens", 0},
                                {"spendMicro", r.integer(9)},
                                {"balanceMicro", r.integer(10)},
                                {"subscription", r.text(11)}});
             });
  return page_answer(std::move(items), page, total);
}

// Works like customers, but with one row per account and a search over name and email only.
json users(Services& s, const Request& req) {
  auto start = period_start(period_days(req), now_ms());
  auto pattern = like_pattern(req);
  auto page = page_number(req);
  const std::string match =
      " FROM users u WHERE (LOWER(u.name) LIKE ? ESCAPE '\\' OR LOWER(u.email) LIKE ? ESCAPE '\\')";
  auto total = s.db.count("SELECT COUNT(*)" + match, {pattern, pattern});
  json items = json::array();
  // The start value binds first because its subquery stands in the select list, ahead of the two
  // patterns. That subquery looks only inside the period, so lastActiveAt is null for someone
  // whose latest message is older than that, and can change with the days parameter.
  s.db.query(std::string("SELECT u.id, u.name, u.email, u.email_verified, u.created_at, "
                         "(SELECT COUNT(*) FROM members p WHERE p.user_id = u.id), "
                         "(SELECT MAX(msg.ts) FROM ") +
                 kHumanMessages + " AND mm.user_id = u.id AND msg.ts >= ?)" + match +
                 " ORDER BY u.created_at DESC, u.id LIMIT ? OFFSET ?",
             {start, pattern, pattern, kPageSize, (page - 1) * kPageSize}, [&](const Row& r) {
               items.push_back({{"id", r.text(0)},
                                {"name", r.text(1)},
                                {"email", r.text(2)},
                                {"verified", r.integer(3) != 0},
                                {"createdAt", iso8601(r.integer(4))},
                                {"teams", r.integer(5)},
                                {"lastActiveAt", iso_or_null(r.opt_integer(6))}});
             });
  return page_answer(std::move(items), page, total);
}

// The three console GET routes answer through here, which is what puts the no-store header on each
// of them; a new route with personal data should do the same.
Response private_answer(json body) {
  return Response::json_body(std::move(body)).with_header("Cache-Control", "no-store");
}

}  // namespace

// An account must have a verified email even when it is marked as an operator in the data.
// Otherwise someone could sign up with a listed address they do not own and gain the right. The
// user is looked up on each call, so a changed address or mark counts from the next request.
bool is_service_operator(Services& s, const std::string& user_id) {
  auto user = user_id.empty() ? std::nullopt : s.accounts.find(user_id);
  if (!user || !user->email_verified) return false;
  // Operators are marked in the data (the demo's) or named by address in the server's options.
  const auto& named = billing_settings().operators;
  return user->is_operator ||
         std::any_of(named.begin(), named.end(), [&](const auto& e) { return same_address(e, user->email); });
}

// Starts the operator mail before adding the routes. The handlers keep a reference to s, so the
// services must outlive the router.
void add_admin_console_routes(Router& r, Services& s) {
  start_operator_mail(s);
  r.add("GET", "/api/admin/overview", Access::User, [&s](Call& c) {
    require_operator(s, c);
    return private_answer(overview(s, period_days(c.req)));
  });
  r.add("GET", "/api/admin/customers", Access::User, [&s](Call& c) {
    require_operator(s, c);
    return private_answer(customers(s, c.req));
  });
  r.add("GET", "/api/admin/users", Access::User, [&s](Call& c) {
    require_operator(s, c);
    return private_answer(users(s, c.req));
  });

  // Without the dev setting the routes below are never registered. With it, they still demand the
  // operator right.
  if (!s.settings.dev) return;
  // Makes every operator notice fail to send ({mode: "ok" | "down" | "timeout"}), and delivers what is
  // queued at once instead of on the worker's schedule, so a test can show each delivery state.
  r.add("POST", "/api/dev/operator-mail/mode", Access::User, [&s](Call& c) {
    require_operator(s, c);
    auto mode = text_field(c.body(), "mode", 10);
    if (mode != "ok" && mode != "down" && mode != "timeout")
      throw ApiError(400, "validation", {{"field", "mode"}});
    set_operator_mail_failure(mode == "ok" ? "" : mode == "down" ? "mail_unreachable" : "mail_timeout");
    return Response::no_content();
  });
  r.add("POST", "/api/dev/operator-mail/deliver", Access::User, [&s](Call& c) {
    require_operator(s, c);
    return Response::json_body({{"tried", deliver_operator_mail_now(s)}});
  });
}

}  // namespace brindlow::server
