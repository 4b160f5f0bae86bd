// Moderation inside a team: each member's own block list, reports of a message or a person, and the
// admins' queue of reports. The reported person is never told, and only admins learn that reports exist.
#include "server/app/message_removal.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/conversation_access.hpp"
#include "server/handlers/routes.hpp"
#include "server/stores/moderation.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// Counted in code points after trimming, so 500 emoji of four bytes each, 2000 bytes in all, still
// fit.
constexpr std::size_t kMaxNoteCodePoints = 500;
// Passed as both the ceiling and the default of the queue's "limit" parameter, so an admin can ask
// for a shorter list but not a longer one.
constexpr std::int64_t kReportPageSize = 50;

// Reports per account: enough for anyone flagging a bad afternoon, too few to flood the admins.
RateLimiter& report_limit() {
  // The static is built on the first call and shared by both report routes, so reports of messages
  // and of members draw on the same 20 per hour (60 * 60 * 1000 ms).
  static RateLimiter limiter{20, 60 * 60 * 1000};
  return limiter;
}

// Only a missing value becomes null here; an empty string stays "". opt_name below differs in
// turning an empty name into null.
json text_or_null(const std::optional<std::string>& v) {
  return v ? json(*v) : json(nullptr);
}
json opt_name(const std::string& v) {
  return v.empty() ? json(nullptr) : json(v);
}

// A member of the caller's team, person or bot; anyone else does not exist for them.
Member team_member(Services& s, const Identity& id, const std::string& member_id) {
  // An empty id skips the store and ends in the same 404 as an unknown one or one from another
  // team, so the answer does not tell the cases apart.
  auto m = member_id.empty() ? std::nullopt : s.workspaces.member(member_id);
  if (!m || m->workspace_id != id.workspace_id) throw ApiError(404, "not_found");
  return *m;
}

// Filled by report_input: reason is one of the four accepted words, and note is empty when the
// body had none or had null.
struct ReportInput {
  std::string reason;
  std::string note;
};

// A known reason and a trimmed note of at most 500 code points (an emoji is one), else "invalid_report".
ReportInput report_input(const json& body) {
  auto reason = body.find("reason");
  auto note = body.find("note");
  ReportInput in;
  if (reason == body.end() || !reason->is_string())
    throw ApiError(400, "invalid_report", {{"field", "reason"}});
  in.reason = reason->get<std::string>();
  if (in.reason != "spam" && in.reason != "harassment" && in.reason != "inappropriate" &&
      in.reason != "other")
    throw ApiError(400, "invalid_report", {{"field", "reason"}});
  // A missing note and an explicit null mean the same and leave in.note empty; any other value
  // that is not a string is refused.
  if (note != body.end() && !note->is_null()) {
    if (!note->is_string()) throw ApiError(400, "invalid_report", {{"field", "note"}});
    in.note = trim(note->get<std::string>());
    // Trimming came first, so blanks around the text do not use up the limit. Text for which no
    // code points come back is refused just like a note of 501.
    auto points = utf8_code_points(in.note);
    if (!points || points->size() > kMaxNoteCodePoints)
      throw ApiError(400, "invalid_report", {{"field", "note"}});
  }
  return in;
}

// What the reporter hears back: their own report exists, nothing about anyone else's.
Response filed(const Report& r) {
  // Used for a fresh report and for an earlier one found by open_by, so a repeated report gets
  // back the id and time of the first.
  return Response::json_body(
      {{"report", {{"id", r.id}, {"status", "open"}, {"createdAt", iso8601(r.created_at)}}}});
}

// Fills what both kinds of report share. The caller must still set snapshot_json, and message_id
// for a message, before adding it to the store. The target is a member id in both cases: for a
// message it is the author's.
Report new_report(const Identity& id, const ReportInput& in, const std::string& kind,
                  const std::string& target) {
  Report r;
  r.id = random_id("rep_");
  r.workspace_id = id.workspace_id;
  r.reporter_member_id = id.member_id;
  r.target_kind = kind;
  r.target_member_id = target;
  r.reason = in.reason;
  r.note = in.note;
  r.status = "open";
  r.created_at = now_ms();
  return r;
}

json report_json(Services& s, const Report& r) {
  // With exceptions turned off, text that does not parse gives a discarded value, which is no
  // object and so becomes {}. One unreadable snapshot therefore cannot fail the whole queue. The
  // names outside the snapshot are looked up now, while the one inside dates from the filing, so
  // the two may differ after a rename.
  auto snapshot = json::parse(r.snapshot_json, nullptr, false);
  return {{"id", r.id},
          {"reason", r.reason},
          {"note", r.note},
          {"createdAt", iso8601(r.created_at)},
          {"targetKind", r.target_kind},
          {"targetMemberId", r.target_member_id},
          {"messageId", text_or_null(r.message_id)},
          {"reporter", {{"name", opt_name(member_label(s, r.reporter_member_id).name)}}},
          {"targetName", opt_name(member_label(s, r.target_member_id).name)},
          {"snapshot", snapshot.is_object() ? snapshot : json::object()},
          {"status", r.status},
          {"resolution", text_or_null(r.resolution)},
          {"resolvedAt", r.resolved_at ? json(iso8601(*r.resolved_at)) : json(nullptr)}};
}

}  // namespace

void add_moderation_routes(Router& r, Services& s) {
  r.add("GET", "/api/blocks", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    json list = json::array();
    for (const auto& b : BlockStore(s.db).list(id.member_id))
      list.push_back({{"memberId", b.blocked_member_id}, {"createdAt", iso8601(b.created_at)}});
    return Response::json_body({{"blocks", list}});
  });

  // Blocking again is no change. The blocked person gets no event and no way to find out.
  r.add("POST", "/api/blocks", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto target = team_member(s, id, text_field(c.body(), "memberId", 64));
    if (target.id == id.member_id) throw ApiError(400, "cannot_block_self");
    // The answer is built from the block the store returns, not from the request or the clock.
    auto block = BlockStore(s.db).add(id.workspace_id, id.member_id, target.id);
    return Response::json_body(
        {{"block", {{"memberId", block.blocked_member_id}, {"createdAt", iso8601(block.created_at)}}}});
  });

  // When nothing was removed, team_member is called only for its throw and its result is dropped:
  // a teammate who was not blocked gives 204, a stranger 404. A successful removal skips that
  // check.
  r.add("DELETE", "/api/blocks/{memberId}", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    // Unblocking twice is no change, but an id from outside the team is not found, as everywhere else.
    if (!BlockStore(s.db).remove(id.member_id, c.param("memberId"))) team_member(s, id, c.param("memberId"));
    return Response::no_content();
  });

  // Only a message the reporter can read; the copy holds that one message and where it was said.
  r.add("POST", "/api/messages/{id}/report", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto m = s.conversations.find_message(c.param("id"));
    auto conv = m ? s.conversations.find(m->conversation_id) : std::nullopt;
    // A message that is missing, deleted, in another team or in a conversation the caller cannot
    // view gives one and the same 404, so reporting cannot be used to learn that a hidden message
    // exists.
    if (!m || m->deleted_at || !conv || conv->workspace_id != id.workspace_id ||
        !s.conversations.can_view(conv->id, conv->workspace_id, id.member_id))
      throw ApiError(404, "not_found");
    if (m->member_id == id.member_id) throw ApiError(400, "cannot_report_self");
    auto in = report_input(c.body());
    // The lookup of an earlier report and the insert of the new one share this transaction.
    // Returning early leaves it uncommitted, which loses nothing because only a read has happened
    // by then.
    auto tx = s.db.transaction();
    ReportStore reports(s.db);
    // A repeat keeps the first report as it was: the new reason and note are checked but then
    // dropped. This stands before the allowance, so sending the same report again uses up none of
    // the 20.
    if (auto earlier = reports.open_by(id.member_id, "message", m->id)) return filed(*earlier);
    // Counted by user_id rather than member_id, so one account has a single allowance across its
    // teams.
    require_allowance(report_limit(), id.user_id);
    auto report = new_report(id, in, "message", m->member_id);
    report.message_id = m->id;
    // Copied as text at filing time, so admins still see what was said if the message is edited or
    // removed before they get to the report. A conversation without a name is stored with null.
    report.snapshot_json = json{
        {"name", opt_name(member_label(s, m->member_id).name)},
        {"conversationKind", conv->kind},
        {"conversationName", text_or_null(conv->name)},
        {"text", m->body_md}}.dump();
    reports.add(report);
    tx.commit();
    return filed(report);
  });

  r.add("POST", "/api/members/{id}/report", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto target = team_member(s, id, c.param("id"));
    if (target.id == id.member_id) throw ApiError(400, "cannot_report_self");
    auto in = report_input(c.body());
    auto tx = s.db.transaction();
    ReportStore reports(s.db);
    if (auto earlier = reports.open_by(id.member_id, "member", target.id)) return filed(*earlier);
    require_allowance(report_limit(), id.user_id);
    auto report = new_report(id, in, "member", target.id);
    // The three profile fields start as null so that the keys exist for every target. They stay
    // null for a member without a user_id and when the account is not found.
    json snapshot = {{"name", opt_name(member_label(s, target.id).name)},
                     {"statusEmoji", nullptr},
                     {"statusText", nullptr},
                     {"avatarUrl", nullptr}};
    if (target.user_id)
      if (auto u = s.accounts.find(*target.user_id)) {
        snapshot["statusEmoji"] = text_or_null(u->status_emoji);
        snapshot["statusText"] = text_or_null(u->status_text);
        snapshot["avatarUrl"] = text_or_null(u->avatar_url);
      }
    report.snapshot_json = snapshot.dump();
    reports.add(report);
    tx.commit();
    return filed(report);
  });

  r.add("GET", "/api/reports", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    auto status = c.req.query_param("status").value_or("open");
    if (status != "open" && status != "closed") throw ApiError(400, "validation", {{"field", "status"}});
    auto limit = integer_query(c.req, "limit", 1, kReportPageSize, kReportPageSize);
    json list = json::array();
    // report_json looks up two labels per report, so a full page of 50 makes 100 lookups.
    for (const auto& report : ReportStore(s.db).list(id.workspace_id, status, limit))
      list.push_back(report_json(s, report));
    // The list carries reported text and names; no-store tells browsers and proxies not to keep a
    // copy.
    return Response::json_body({{"reports", list}}).with_header("Cache-Control", "no-store");
  });

  r.add("POST", "/api/reports/{id}/resolve", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    auto action = text_field(c.body(), "action", 20);
    if (action != "remove_message" && action != "handled" && action != "dismiss")
      throw ApiError(400, "invalid_action");
    auto tx = s.db.transaction();
    ReportStore reports(s.db);
    // The search is bound to the admin's own team, so a report of another team is answered as not
    // found.
    auto report = reports.find(c.param("id"), id.workspace_id);
    if (!report) throw ApiError(404, "not_found");
    // Checked before resolve, so asking to remove the message of a report about a member leaves
    // that report open.
    if (action == "remove_message" && report->target_kind != "message") throw ApiError(400, "invalid_action");
    auto at = now_ms();
    // Resolving comes before the removal: when the store refuses because the report was already
    // resolved, the request ends in 409 and the message is not touched.
    if (!reports.resolve(report->id, action, id.member_id, at)) throw ApiError(409, "already_resolved");
    if (action == "remove_message" && report->message_id) {
      // The message may have gone since it was reported. Then there is nothing to remove, yet the
      // report is still resolved as "remove_message".
      auto m = s.conversations.find_message(*report->message_id);
      auto conv = m ? s.conversations.find(m->conversation_id) : std::nullopt;
      if (m && conv && !m->deleted_at) remove_message(s, *m, *conv, id.member_id);
    }
    // The copy loaded above predates resolve, so the report is read again to show its new status,
    // resolution and time.
    auto stored = reports.find(report->id, id.workspace_id);
    tx.commit();
    return Response::json_body({{"report", report_json(s, *stored)}});
  });
}

}  // namespace brindlow::server
