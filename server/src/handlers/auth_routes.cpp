// Local accounts: sign-up, registration, sign-in and out, password reset, email verification, and the
// short-lived credentials derived from a session (realtime ticket, media file token).
#include "server/app/billing_settings.hpp"
#include "server/app/operator_mail.hpp"
#include "server/app/validate.hpp"
#include "server/app/views.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/crypto.hpp"

namespace brindlow::server {
namespace {

// 3,600,000 ms. The reset mail says "one hour" in plain text, so change that wording together with
// this value.
constexpr std::int64_t kResetTtlMs = 60 * 60 * 1000;
// 259,200,000 ms, which the verification mail spells out as 3 days. The product is computed in int
// before it widens: 24 days would still fit, 25 days (2,160,000,000) would overflow.
constexpr std::int64_t kVerifyTtlMs = 3 * 24 * 60 * 60 * 1000;
constexpr std::int64_t kTicketTtlMs = 30 * 1000;
constexpr std::int64_t kFileTokenTtlMs = 10 * 60 * 1000;

}  // namespace

// Stands outside the unnamed namespaces, so other source files can link to it. Each call creates a
// new token. Within this file it runs only after the account is stored, as the token refers to the
// user's id.
void send_verification(Services& s, const User& user) {
  auto token = s.accounts.create_mail_token("verify", user.id, kVerifyTtlMs);
  send_mail(s, "verify", user.email, "Verify your Brindlow email",
            "Hi " + user.name + ",\n\nConfirm this address for your Brindlow account:\n" +
                s.settings.public_origin + "/api/auth/verify-email?token=" + token +
                "\n\nThe link works for 3 days.");
}

namespace {

// Shared by sign-up and registration: the validated fields and the password's hash. Hashing happens
// here, before any transaction, so that the database is never held while it runs.
struct NewAccount {
  std::string email, name, handle, password_hash;
};

// The field readers come first and the hash last, so a request with a bad email, name or handle is
// refused without paying for a hash.
NewAccount read_new_account(const json& body) {
  NewAccount a;
  a.email = email_field(body, "email");
  auto password = password_field(body, "password");
  a.name = text_field(body, "name", 100);
  a.handle = handle_field(body, "handle");
  a.password_hash = hash_password(password);
  return a;
}

// The two lookups exist to give a precise error in the ordinary case; the database constraint
// caught below has the final word. Opens no transaction itself, so a caller that must store more
// along with the user opens one around it.
User create_account(Services& s, const NewAccount& a, bool email_verified) {
  if (s.accounts.find_by_email(a.email)) throw ApiError(409, "email_in_use");
  if (s.accounts.handle_taken(a.handle)) throw ApiError(409, "handle_in_use");
  try {
    auto user = s.accounts.create_user(a.email, a.name, a.handle, a.password_hash, email_verified);
    notify_operator_of_signup(s, user.name, user.email);
    return user;
  } catch (const DbError& e) {
    // Two sign-ups racing for the same address or handle: the second one loses here.
    if (e.is_constraint()) throw ApiError(409, "email_in_use");
    // Other database errors are not the client's doing and go on unchanged.
    throw;
  }
}

}  // namespace

// The handlers hold the services by reference, so these must outlive the router.
void add_auth_routes(Router& r, Services& s) {
  r.add("GET", "/api/auth/config", Access::Public, [&s](Call&) {
    return Response::json_body(
        {{"mode", "local"},
         {"localAccount", true},
         {"tarnwickLogin", false},
         {"googleLogin", s.settings.dev},
         {"appleWebLogin", s.settings.dev},
         {"inviteLinks", s.settings.invite_links},
         {"memberPolicy", s.settings.member_policy},
         // Clients refuse a larger file before sending it.
         {"uploadLimitBytes", s.settings.upload_limit},
         // Whether team billing exists here, so clients do not ask a server without it.
         {"billing", !billing_settings().provider.empty()}});
  });

  r.add("GET", "/api/auth/registration-open", Access::Public, [&s](Call&) {
    // Only a hint for clients: sign-up and registration test the same setting again themselves.
    return Response::json_body({{"open", s.settings.registration_open}});
  });

  r.add(
      "POST", "/api/auth/login", Access::Public,
      [&s](Call& c) {
        auto body = c.body();
        auto mode = session_mode(body);
        auto email = email_field(body, "email");
        // Counted before the account lookup and the password check, so attempts on unknown
        // addresses count too and a refused one costs no hash verification.
        check_sign_in_rate(s, c.req, email);
        auto it = body.find("password");
        // Only the type is checked here. A string of any length goes on to the comparison and
        // fails there as invalid_credentials, not as a validation error.
        if (it == body.end() || !it->is_string()) throw ApiError(400, "validation", {{"field", "password"}});
        auto user = s.accounts.find_by_email(email);
        // Same answer for an unknown address and a wrong password.
        if (!user || !user->password_hash || !verify_password(*user->password_hash, it->get<std::string>()))
          throw ApiError(400, "invalid_credentials");
        return session_answer(s, c.req, user->id, mode);
      },
      Work::Worker);

  r.add(
      "POST", "/api/auth/signup", Access::Public,
      [&s](Call& c) {
        auto body = c.body();
        auto mode = session_mode(body);
        // Tested before the rate counter, so requests to a closed server use up none of the
        // address's allowance.
        if (!s.settings.registration_open) throw ApiError(403, "registration_closed");
        auto workspace_name = text_field(body, "workspaceName", 100);
        // Must stay ahead of read_new_account, which does the costly hashing. Bad account fields
        // therefore still count as an attempt, while a bad workspaceName does not.
        if (!s.sign_in_per_address.hit("addr:" + c.req.remote_address)) throw ApiError(429, "rate_limited");
        auto account = read_new_account(body);
        // User and workspace are committed together, so that a failure while creating the
        // workspace does not leave a committed user without one.
        auto tx = s.db.transaction();
        auto user = create_account(s, account, false);
        create_workspace_for(s, user.id, workspace_name);
        tx.commit();
        // After the commit, so the mail and its token never refer to an account that was not
        // stored.
        send_verification(s, user);
        return session_answer(s, c.req, user.id, mode);
      },
      Work::Worker);

  r.add(
      "POST", "/api/auth/register", Access::Public,
      [&s](Call& c) {
        auto body = c.body();
        auto mode = session_mode(body);
        if (!s.settings.registration_open) throw ApiError(403, "registration_closed");
        if (!s.sign_in_per_address.hit("addr:" + c.req.remote_address)) throw ApiError(429, "rate_limited");
        // The argument is evaluated in full before create_account starts, so the hash is ready
        // before the first query. Unlike sign-up, this route creates no workspace.
        auto user = create_account(s, read_new_account(body), false);
        send_verification(s, user);
        return session_answer(s, c.req, user.id, mode);
      },
      Work::Worker);

  r.add("POST", "/api/auth/logout", Access::Public, [&s](Call& c) {
    // The route is public, so there may be no session to end. The cookie header and the 204 follow
    // either way, which makes signing out twice harmless.
    if (c.who) end_session(s, c.who->session_id);
    auto resp = Response::no_content();
    resp.with_header("Set-Cookie", session_cookie(c.req, s.settings, "", true));
    return resp;
  });

  r.add("POST", "/api/auth/request-reset", Access::Public, [&s](Call& c) {
    auto email = email_field(c.body(), "email");
    // Counted before the lookup, so known and unknown addresses reach the limit alike and a 429
    // does not reveal which one was asked for.
    if (!s.mail_per_address.hit("addr:" + c.req.remote_address)) throw ApiError(429, "rate_limited");
    // Same answer whether or not the address has an account.
    if (auto user = s.accounts.find_by_email(email)) {
      auto token = s.accounts.create_mail_token("reset", user->id, kResetTtlMs);
      send_mail(
          s, "reset", user->email, "Reset your Brindlow password",
          "Someone asked to reset the password of this Brindlow account. If it was you, choose a new one:\n" +
              s.settings.public_origin + "/reset-password?token=" + token +
              "\n\nThe link works for one hour. If it was not you, ignore this mail.");
    }
    return Response::no_content();
  });

  r.add(
      "POST", "/api/auth/reset-password", Access::Public,
      [&s](Call& c) {
        auto body = c.body();
        auto token = text_field(body, "token", 200);
        // Read before the token is consumed: a password that fails validation leaves the link
        // usable for another try.
        auto password = password_field(body, "password");
        // The purpose must be the same string that request-reset passes to create_mail_token.
        auto user_id = s.accounts.consume_mail_token("reset", token);
        if (!user_id) throw ApiError(400, "invalid_token");
        s.accounts.set_password_hash(*user_id, hash_password(password));
        // Whoever knew the old password is signed out everywhere.
        for (const auto& id : s.accounts.delete_sessions_of(*user_id)) end_session(s, id);
        return Response::no_content();
      },
      Work::Worker);

  r.add("POST", "/api/auth/resend-verification", Access::User, [&s](Call& c) {
    auto user = s.accounts.find(c.identity().user_id);
    if (!user) throw ApiError(401, "unauthenticated");
    // An address already verified gets the same 204, with no mail sent and nothing counted against
    // the limit.
    if (!user->email_verified) {
      // Shares its limiter with request-reset; the "user:" and "addr:" prefixes keep the two kinds
      // of key apart.
      if (!s.mail_per_address.hit("user:" + user->id)) throw ApiError(429, "rate_limited");
      send_verification(s, *user);
    }
    return Response::no_content();
  });

  r.add("GET", "/api/auth/verify-email", Access::Public, [&s](Call& c) {
    auto token = c.req.query_param("token").value_or("");
    // A missing or empty token skips the lookup and ends on the same 400 page as a used one.
    auto user_id = token.empty() ? std::nullopt : s.accounts.consume_mail_token("verify", token);
    if (!user_id)
      return Response::html(page("Link not valid",
                                 "<p>This verification link is used up or expired. Send a new one "
                                 "from Brindlow.</p><p><a href=\"/\">Open Brindlow</a></p>"),
                            400);
    s.accounts.set_email_verified(*user_id);
    return Response::html(page("Email verified",
                               "<p>Thanks — your email is verified.</p><p><a href=\"/\">Open "
                               "Brindlow</a></p>"));
  });

  r.add("POST", "/api/auth/ws-ticket", Access::Viewer, [&s](Call& c) {
    const auto& id = c.identity();
    // The ticket carries the session, user and workspace of this request. The kind "ws" sets it
    // apart from the "file" tokens issued below.
    auto ticket = s.tickets.issue("ws", {id.session_id, id.user_id, id.workspace_id}, kTicketTtlMs);
    // Clients get seconds: 30,000 ms is reported as 30.
    return Response::json_body({{"ticket", ticket}, {"expiresInSec", kTicketTtlMs / 1000}});
  });

  r.add("POST", "/api/auth/file-token", Access::Viewer, [&s](Call& c) {
    const auto& id = c.identity();
    auto token = s.tickets.issue("file", {id.session_id, id.user_id, id.workspace_id}, kFileTokenTtlMs);
    return Response::json_body({{"token", token}, {"expiresInSec", kFileTokenTtlMs / 1000}});
  });
}

void add_me_routes(Router& r, Services& s) {
  r.add("GET", "/api/me", Access::Viewer,
        [&s](Call& c) { return Response::json_body(me_json(s, c.identity())); });

  r.add("POST", "/api/me/language", Access::User, [&s](Call& c) {
    auto language = text_field(c.body(), "language", 35);
    // Needs its own test, as the tag check would refuse it: six letters are too many for a
    // language part.
    bool ok = language == "system";
    if (!ok) {
      // A BCP 47 tag: a 2–3 letter language, then subtags of 2–8 letters or digits.
      ok = language.size() >= 2;
      std::size_t i = 0;
      while (i < language.size() && std::isalpha(static_cast<unsigned char>(language[i]))) ++i;
      // i now stands just past the leading letters. "pt-BR" gives 2 and passes; "e" and "engl"
      // fail.
      ok = ok && (i == 2 || i == 3);
      // Each round takes one hyphen and one subtag. For "pt-BR", start becomes 3 and i ends at 5,
      // so the length is 2 and the loop ends with ok still true. "en_US" stops at the underscore.
      while (ok && i < language.size()) {
        if (language[i] != '-') {
          ok = false;
          break;
        }
        auto start = ++i;
        while (i < language.size() && std::isalnum(static_cast<unsigned char>(language[i]))) ++i;
        // A trailing hyphen gives length 0 and fails, and so does a single-character subtag as in
        // "en-x-abc". The next round runs only while ok holds, so one bad subtag settles the
        // result.
        ok = i - start >= 2 && i - start <= 8;
      }
    }
    if (!ok) throw ApiError(400, "validation", {{"field", "language"}});
    s.accounts.set_language(c.identity().user_id, language);
    return Response::json_body({{"uiLanguage", language}});
  });
}

}  // namespace brindlow::server
