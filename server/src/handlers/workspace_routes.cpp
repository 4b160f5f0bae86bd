// Workspaces (create, switch, mission and agent budget), their member lists, and invitations (email and
// share links).
#include <cmath>

#include "server/app/bot_engine.hpp"
#include "server/app/operator_mail.hpp"
#include "server/app/validate.hpp"
#include "server/app/views.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// 604,800,000 ms. The LL keeps the product out of 32-bit arithmetic should the period grow. The
// mail text in mail_invite states "7 days" in words, so both have to change together.
constexpr std::int64_t kInviteTtlMs = 7LL * 24 * 60 * 60 * 1000;
// Checked by the resend route only; inviting the same address again goes by the invites allowance
// instead.
constexpr std::int64_t kResendGapMs = 60 * 1000;

std::string invite_url(const Services& s, const std::string& token) {
  return s.settings.public_origin + "/invite/" + token;
}

// Keeps the first byte and everything from the first '@' on. The three stars are fixed, so the
// length of the hidden part does not show; text with no '@', or starting with one, is hidden
// entirely.
std::string mask_email(const std::string& email) {
  auto at = email.find('@');
  if (at == std::string::npos || at == 0) return "***";
  return email.substr(0, 1) + "***" + email.substr(at);
}

// The invitation behind a token, or the refusal the client maps to text.
Invite usable_invite(Services& s, const std::string& token) {
  auto inv = s.invites.find_by_token(token);
  // The order of the checks picks the answer: a revoked invitation looks like an unknown one, and
  // one that is both accepted and expired reports "already_accepted".
  if (!inv || inv->revoked_at) throw ApiError(404, "not_found");
  if (inv->accepted_at) throw ApiError(409, "already_accepted");
  // The expiry moment itself already counts as expired.
  if (inv->expires_at <= now_ms()) throw ApiError(410, "invite_expired");
  // Links made before share links were turned off stop working with them.
  if (inv->kind == "link" && !s.settings.invite_links) throw ApiError(403, "invite_links_disabled");
  return *inv;
}

// The token is passed separately because callers get it from create or renew_token, next to the
// Invite. If the workspace cannot be found, the subject and text fall back to neutral words.
void mail_invite(Services& s, const Invite& inv, const std::string& token, const std::string& inviter) {
  auto ws = s.workspaces.find(inv.workspace_id);
  send_mail(s, "invite", inv.email.value_or(""),
            "You're invited to " + (ws ? ws->name : std::string("a team")) + " on Brindlow",
            inviter + " invited you to join " + (ws ? ws->name : std::string("their team")) +
                " on Brindlow.\n\nJoin here: " + invite_url(s, token) +
                "\n\nThe invitation works for 7 days.");
  // Reached only when send_mail returns, so a send that throws leaves the invitation unmarked.
  s.invites.mark_sent(inv.id);
}

}  // namespace

// The handlers keep a reference to `s`, so the Services object has to outlive the router. The same
// holds for the other route functions.
void add_workspace_routes(Router& r, Services& s) {
  r.add("POST", "/api/workspaces", Access::User, [&s](Call& c) {
    auto name = text_field(c.body(), "name", 100);
    // Asked for after the name is validated, so a malformed request is refused before it gets
    // here.
    require_allowance(s.write_limits.workspaces, c.identity().user_id);
    // The new workspace and the session's move to it are committed together, so the session cannot
    // end up pointing at a workspace that was not saved.
    auto tx = s.db.transaction();
    auto ws = create_workspace_for(s, c.identity().user_id, name);
    s.accounts.set_session_workspace(c.identity().session_id, ws.id);
    tx.commit();
    return Response::json_body({{"id", ws.id}, {"workspace", workspace_entry_json(ws, "admin")}}, 201);
  });

  // {mission?, budgetUsdMonth?}: an absent field is unchanged, "" or null clears the mission, null lifts the
  // team's cap on agent spend. Only an admin of the team named in the path may change it, whichever team
  // the caller's session is in.
  r.add("PATCH", "/api/workspaces/{id}", Access::User, [&s](Call& c) {
    auto ws = s.workspaces.find(c.param("id"));
    // An unknown id and a workspace the caller is not in give the same 404, so the answer does not
    // tell outsiders which ids exist. A member who is not an admin gets 403.
    auto member = ws ? s.workspaces.member_of_user(ws->id, c.identity().user_id) : std::nullopt;
    if (!member) throw ApiError(404, "not_found");
    if (member->role != "admin") throw ApiError(403, "admin_only");
    const auto& body = c.body();
    if (!body.is_object() || (!body.contains("mission") && !body.contains("budgetUsdMonth")))
      throw ApiError(400, "validation");
    // Both values start from the stored ones because set_settings takes the two together; a field
    // absent from the body is written back as it was.
    auto mission = ws->mission;
    if (body.contains("mission")) {
      mission = body.at("mission").is_null() ? std::nullopt : optional_text_field(body, "mission", 2000);
      // An empty text becomes nullopt, so a cleared mission has one stored form.
      if (mission && mission->empty()) mission.reset();
    }
    auto budget = ws->budget_usd_month;
    if (body.contains("budgetUsdMonth")) {
      const auto& v = body.at("budgetUsdMonth");
      if (v.is_null()) {
        budget.reset();
      } else {
        // The type test comes first because get<double> throws on a non-number. Both ends are
        // allowed: 0 is a real cap of nothing, unlike null, which removes the cap, and 1e9 still
        // passes.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > 1e9)
          throw ApiError(400, "validation", {{"field", "budgetUsdMonth"}});
        budget = v.get<double>();
      }
    }
    s.workspaces.set_settings(ws->id, mission, budget);
    // Read again so that the answer shows the stored row; `ws` still holds the values from before
    // the change.
    auto updated = s.workspaces.find(ws->id);
    return Response::json_body({{"workspace", workspace_entry_json(*updated, member->role)}});
  });

  r.add("POST", "/api/workspaces/{id}/switch", Access::User, [&s](Call& c) {
    const auto& id = c.identity();
    auto ws = c.param("id");
    // Membership is checked before either write, as the id comes straight from the path. An
    // unknown workspace has no such member and gets the same 403.
    if (!s.workspaces.member_of_user(ws, id.user_id)) throw ApiError(403, "not_a_member");
    // This session moves; the user's default only decides where the next sign-in starts.
    s.accounts.set_session_workspace(id.session_id, ws);
    s.accounts.set_current_workspace(id.user_id, ws);
    return Response::json_body({{"workspaceId", ws}});
  });

  r.add("GET", "/api/workspaces/{id}/members", Access::Viewer, [&s](Call& c) {
    const auto& id = c.identity();
    auto ws = c.param("id");
    // A spectator is tied to the one workspace in its identity. A user may ask about each team
    // they belong to, not just the one their session is in.
    bool allowed =
        id.spectator ? ws == id.workspace_id : s.workspaces.member_of_user(ws, id.user_id).has_value();
    if (!allowed) throw ApiError(403, "not_a_member");
    json members = json::array();
    for (const auto& [user, role] : s.workspaces.user_roles(ws))
      members.push_back({{"userId", user}, {"role", role}});
    return Response::json_body({{"members", members}});
  });

  r.add("GET", "/api/members", Access::Viewer, [&s](Call& c) {
    // No id in the path here: the workspace comes from the caller's identity, so there is no
    // separate membership lookup.
    const auto& id = c.member();
    json humans = json::array();
    for (const auto& h : s.workspaces.humans(id.workspace_id)) {
      auto j = human_entry_json(h);
      if (id.spectator) j["email"] = "";  // addresses are for team members only
      humans.push_back(std::move(j));
    }
    json agents = json::array();
    for (const auto& a : s.workspaces.agents(id.workspace_id)) {
      auto j = agent_listing_json(s, a);
      // The directory's "Message" button: whether this caller may open a direct conversation with it.
      j["canDm"] = !id.spectator && may_message_directly(a, id.user_id);
      agents.push_back(std::move(j));
    }
    return Response::json_body({{"humans", humans}, {"agents", agents}});
  });
}

// Routes for admins, who create, list, renew and revoke invitations, and for the people who accept
// them. Both accept routes go through usable_invite before they join and mark the invitation
// accepted. The listings carry no URL; a link is returned only by the routes that create or renew
// a token, so a client that loses it needs a new one.
void add_invite_routes(Router& r, Services& s) {
  r.add("GET", "/api/invite/{token}", Access::Public, [&s](Call& c) {
    auto inv = usable_invite(s, c.param("token"));
    auto ws = s.workspaces.find(inv.workspace_id);
    if (!ws) throw ApiError(404, "not_found");
    // The caller may be anyone holding the link, so the invited address is only hinted at. Share
    // links have no address and give null.
    json body = {{"kind", inv.kind},
                 {"workspace", {{"id", ws->id}, {"name", ws->name}, {"handle", ws->handle}}},
                 {"emailHint", inv.email ? json(mask_email(*inv.email)) : json(nullptr)}};
    // The route is public, so `who` may be empty. Visitors and spectators get no "viewer" member;
    // for a share link "emailMatches" is false even when the viewer is signed in.
    if (c.who && !c.who->spectator) {
      if (auto user = s.accounts.find(c.who->user_id)) {
        body["viewer"] = {{"email", user->email},
                          {"alreadyMember", s.workspaces.member_of_user(ws->id, user->id).has_value()},
                          {"emailMatches", inv.email && *inv.email == user->email}};
      }
    }
    return Response::json_body(body);
  });

  r.add(
      "POST", "/api/auth/accept-invite", Access::Public,
      [&s](Call& c) {
        auto body = c.body();
        auto token = text_field(body, "token", 200);
        auto email = email_field(body, "email");
        auto password = password_field(body, "password");
        auto name = text_field(body, "name", 100);
        auto handle = handle_field(body, "handle");
        // Each attempt costs a password hash: bounded like sign-ups.
        if (!s.sign_in_per_address.hit("addr:" + c.req.remote_address)) throw ApiError(429, "rate_limited");
        auto inv = usable_invite(s, token);
        // For an emailed invitation the submitted address must equal the invited one. A share link
        // skips this test, having no address to compare.
        if (inv.kind == "email" && inv.email != email) throw ApiError(403, "invite_email_mismatch");
        // These lookups give a precise answer before the costly hash. They do not reserve
        // anything: the database constraint handled in the catch below has the last word.
        if (s.accounts.find_by_email(email)) throw ApiError(409, "email_in_use");
        if (s.accounts.handle_taken(handle)) throw ApiError(409, "handle_in_use");
        // Hashed before the transaction opens, so the slow step does not prolong it.
        auto hash = hash_password(password);
        // Declared outside the try because the session is created from it after the commit.
        std::optional<User> user;
        try {
          // Account, membership and accepted mark are committed as one, so a failed join neither
          // leaves an account behind nor uses up the invitation.
          auto tx = s.db.transaction();
          // An emailed invitation proves the address; a share-link account still has to verify it.
          user = s.accounts.create_user(email, name, handle, hash, inv.kind == "email");
          notify_operator_of_signup(s, user->name, user->email);
          join_workspace(s, user->id, inv.workspace_id, inv.role);
          s.invites.mark_accepted(inv.id);
          tx.commit();
        } catch (const DbError& e) {
          // Parallel accepts of one invitation: the first creates the account, the others lose the race here.
          if (!e.is_constraint()) throw;
          // "handle_in_use" is answered only if the handle is taken while the address is still
          // free. Two parallel submissions of the same form collide on both, so the loser hears
          // "email_in_use".
          throw ApiError(409, s.accounts.handle_taken(handle) && !s.accounts.find_by_email(email)
                                  ? "handle_in_use"
                                  : "email_in_use");
        }
        // The new account is signed in at once in cookie mode; token clients sign in with it next.
        return session_answer(s, c.req, user->id, "cookie");
      },
      Work::Worker);

  r.add("POST", "/api/auth/accept-invite-as-self", Access::User, [&s](Call& c) {
    auto token = text_field(c.body(), "token", 200);
    auto user = s.accounts.find(c.identity().user_id);
    if (!user) throw ApiError(401, "unauthenticated");
    auto inv = usable_invite(s, token);
    // Someone already in the workspace skips the address checks, since the invitation gives them
    // no new access. The steps below still run: the invitation is marked accepted and the session
    // moves there.
    if (!s.workspaces.member_of_user(inv.workspace_id, user->id)) {
      if (inv.kind == "email" && inv.email != user->email) throw ApiError(403, "invite_email_mismatch");
      // A share link says nothing about who holds it, so the account must have proved its address
      // by other means.
      if (inv.kind == "link" && !user->email_verified) throw ApiError(403, "email_not_verified");
    }
    auto tx = s.db.transaction();
    join_workspace(s, user->id, inv.workspace_id, inv.role);
    s.invites.mark_accepted(inv.id);
    s.accounts.set_session_workspace(c.identity().session_id, inv.workspace_id);
    tx.commit();
    return Response::json_body({{"workspaceId", inv.workspace_id}});
  });

  r.add("GET", "/api/auth/invites", Access::User, [&s](Call& c) {
    // The workspace is taken from the identity returned here, not from the request, in this and
    // the other admin routes below.
    const auto& id = require_admin(c);
    json list = json::array();
    for (const auto& inv : s.invites.list(id.workspace_id, "email"))
      list.push_back({{"id", inv.id},
                      {"email", inv.email.value_or("")},
                      {"createdAt", iso8601(inv.created_at)},
                      {"expiresAt", iso8601(inv.expires_at)}});
    return Response::json_body({{"invites", list}});
  });

  r.add("POST", "/api/auth/invite", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    auto email = email_field(c.body(), "email");
    // Having an account is no obstacle, only being in this workspace is; such a person can join
    // through accept-invite-as-self.
    if (auto existing = s.accounts.find_by_email(email);
        existing && s.workspaces.member_of_user(id.workspace_id, existing->id))
      throw ApiError(409, "already_member");
    // The same allowance covers the creation of share links, so the two kinds draw on one limit.
    require_allowance(s.write_limits.invites, id.user_id);
    // A second invitation to an address still pending renews the first (new link, new week) instead of
    // leaving two live links behind; the earlier mail's link stops working.
    auto tx = s.db.transaction();
    std::optional<Invite> inv = s.invites.pending_for(id.workspace_id, email);
    std::string token;
    // Renewal keeps the invitation's id. `inv` stays as read before it, with the old expiry, which
    // does no harm because mail_invite uses only its workspace, address and id.
    if (inv) {
      token = s.invites.renew_token(inv->id, kInviteTtlMs);
    } else {
      auto created = s.invites.create(id.workspace_id, "email", email, id.user_id, kInviteTtlMs);
      inv = created.first;
      token = created.second;
    }
    // Committed before the mail goes out, so a mailed link cannot refer to a token that was never
    // saved.
    tx.commit();
    auto inviter = s.accounts.find(id.user_id);
    mail_invite(s, *inv, token, inviter ? inviter->name : "A teammate");
    return Response::json_body({{"inviteUrl", invite_url(s, token)}, {"emailSent", true}}, 201);
  });

  r.add("DELETE", "/api/auth/invites/{id}", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    auto inv = s.invites.find(c.param("id"));
    // The kind test stops this route from revoking share links by id, and revoke also gets the
    // caller's workspace. An id that fails either way gets the same 404.
    if (!inv || inv->kind != "email" || !s.invites.revoke(inv->id, id.workspace_id))
      throw ApiError(404, "not_found");
    return Response::no_content();
  });

  r.add("POST", "/api/auth/invites/{id}/resend", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    auto inv = s.invites.find(c.param("id"));
    // Expiry is not tested here: an expired invitation can be sent again, and renew_token gives it
    // another full week.
    if (!inv || inv->kind != "email" || inv->workspace_id != id.workspace_id || inv->revoked_at ||
        inv->accepted_at)
      throw ApiError(404, "not_found");
    // 59,999 ms after the last mail is too soon, 60,000 ms is enough. An invitation with no
    // recorded mail passes at once.
    if (inv->last_sent_at && now_ms() - *inv->last_sent_at < kResendGapMs)
      throw ApiError(429, "resend_too_soon");
    auto token = s.invites.renew_token(inv->id, kInviteTtlMs);
    auto inviter = s.accounts.find(id.user_id);
    mail_invite(s, *inv, token, inviter ? inviter->name : "A teammate");
    return Response::json_body({{"emailSent", true}, {"inviteUrl", invite_url(s, token)}});
  });

  r.add("GET", "/api/auth/invite-links", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    json list = json::array();
    for (const auto& inv : s.invites.list(id.workspace_id, "link")) {
      json j = {
          {"id", inv.id}, {"expiresAt", iso8601(inv.expires_at)}, {"createdAt", iso8601(inv.created_at)}};
      // The key is left out unless the link was revoked, so its presence alone tells a client the
      // link is dead.
      if (inv.revoked_at) j["revokedAt"] = iso8601(*inv.revoked_at);
      list.push_back(std::move(j));
    }
    return Response::json_body({{"links", list}});
  });

  r.add("POST", "/api/auth/invite-links", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    // Only creating and using links depends on this setting; listing and revoking go on working
    // while it is off.
    if (!s.settings.invite_links) throw ApiError(403, "invite_links_disabled");
    require_allowance(s.write_limits.invites, id.user_id);
    // With no address stored, whoever holds the link can use it. Nothing is mailed, so the admin
    // has to pass on the URL from this answer.
    auto [inv, token] = s.invites.create(id.workspace_id, "link", std::nullopt, id.user_id, kInviteTtlMs);
    return Response::json_body({{"inviteLinkId", inv.id},
                                {"inviteUrl", invite_url(s, token)},
                                {"expiresAt", iso8601(inv.expires_at)}},
                               201);
  });

  r.add("DELETE", "/api/auth/invite-links/{id}", Access::User, [&s](Call& c) {
    const auto& id = require_admin(c);
    auto inv = s.invites.find(c.param("id"));
    if (!inv || inv->kind != "link" || !s.invites.revoke(inv->id, id.workspace_id))
      throw ApiError(404, "not_found");
    return Response::no_content();
  });
}

}  // namespace brindlow::server
