// Sign-in flows that finish outside the client: device codes approved on the server's own page, and the
// provider sign-in (a stand-in identity provider page, development setting only) that returns to the
// desktop shell through the brindlow://login/{code}/{proof} deep link.
#include "server/app/operator_mail.hpp"
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// Both the device flow and the provider flow create their records with this lifetime: 600000 ms,
// which the two start routes divide by 1000 and report to the app as 600 seconds.
constexpr std::int64_t kDeviceTtlMs = 10 * 60 * 1000;

// The start routes do not return the proof to the app, so an app that sends it back shows that
// this link reached it. The device poll takes the proof as optional, the provider finish demands
// it.
std::string deep_link(const DeviceLogin& d) {
  return "brindlow://login/" + d.user_code + "/" + d.proof;
}

// A return target of the browser sign-in: a path on this site only.
std::string safe_return(const std::optional<std::string>& target) {
  // A leading "//" would name another host, and browsers read a backslash as a slash, so "/\host"
  // would do the same. CR or LF would end the Location header early. Thus "/board?task=7" passes
  // unchanged, while "//host/x", "board" and an empty value all become "/".
  if (!target || target->empty() || target->front() != '/' || target->rfind("//", 0) == 0 ||
      target->find('\\') != std::string::npos || target->find_first_of("\r\n") != std::string::npos)
    return "/";
  return *target;
}

// Finds the account of a provider sign-in, or makes one. The stand-in provider vouches for nothing (anyone
// can type any address into it), so it may only sign in accounts it created: never one with a password,
// never an operator. Those answer ApiError.
std::optional<User> provider_account(Services& s, const std::string& email, const std::string& name) {
  if (auto u = s.accounts.find_by_email(email)) {
    if (u->password_hash || u->is_operator) throw ApiError(403, "unauthorized");
    return u;
  }
  // Existing accounts were answered above, so closed registration stops only new people. The empty
  // result, unlike a throw, lets the caller report registration_closed instead of a provider
  // failure.
  if (!s.settings.registration_open) return std::nullopt;
  auto local = email.substr(0, email.find('@'));
  // handle_field reads from a JSON body, so the part before the @ is wrapped in a one-key object
  // to pass through it. A local part it refuses does not fail the sign-in; the handle then starts
  // from "user".
  json probe = {{"h", local}};
  std::string base;
  try {
    base = handle_field(probe, "h");
  } catch (const ApiError&) {
    base = "user";
  }
  // The cut comes before the loop, so the number is added to at most 34 bytes and is never cut off
  // itself. With "anna" and "anna2" taken, the loop tries "anna", "anna2" and settles on "anna3".
  base = base.substr(0, 34);
  auto handle = base;
  for (int n = 2; s.accounts.handle_taken(handle); ++n) handle = base + std::to_string(n);
  // The account is stored without a password, which is what lets the check at the top accept it at
  // the next provider sign-in.
  auto user = s.accounts.create_user(email, name.empty() ? local : name, handle, std::nullopt, true);
  notify_operator_of_signup(s, user.name, user.email);
  return user;
}

// A missing field and an empty one look the same to callers. The provider page relies on this: an
// empty flow means a plain browser sign-in.
std::string form_field(const std::map<std::string, std::string>& form, const char* key) {
  auto it = form.find(key);
  return it == form.end() ? std::string() : it->second;
}

// Chooses the body by the first state that matches, so the order matters: a decided login is shown
// as decided even after its ten minutes, and expiry counts only for one still waiting. The note,
// if there is one, stands above whichever body is chosen.
std::string device_page_body(const DeviceLogin& d, const Identity* who, Services& s,
                             const std::string& note) {
  std::string code = html_escape(d.user_code);
  std::string out = note.empty() ? "" : "<p><strong>" + html_escape(note) + "</strong></p>";
  out += "<p>A Brindlow app asks to sign in with this code:</p><p class=\"code\">" + code + "</p>";
  // The app may collect its session before the visitor reloads this page, which turns "approved"
  // into "consumed". Both show the same text, so a reload does not look like a failure.
  if (d.status == "approved" || d.status == "consumed") {
    return out + "<p>Approved. You can return to the app.</p><p><a href=\"" + html_escape(deep_link(d)) +
           "\">Open Brindlow</a></p>";
  }
  if (d.status == "denied") return out + "<p>Denied. The app was not signed in.</p>";
  if (d.expires_at <= now_ms()) return out + "<p>This code has expired. Start again in the app.</p>";
  // A spectator session is created without a user id, so it cannot approve anything and gets the
  // sign-in form like a visitor with no session.
  if (!who || who->spectator) {
    return out +
           "<p>Sign in to approve it.</p><form method=\"post\"><input type=\"hidden\" name=\"code\" "
           "value=\"" +
           code +
           "\"><input type=\"hidden\" name=\"action\" value=\"signin\"><label>Email <input name=\"email\" "
           "type=\"email\" required></label><label>Password <input name=\"password\" type=\"password\" "
           "required></label><button>Sign in</button></form>";
  }
  auto user = s.accounts.find(who->user_id);
  return out + "<p>Signed in as " + html_escape(user ? user->email : "") +
         ". Only approve if you started this sign-in yourself.</p><form method=\"post\"><input "
         "type=\"hidden\" "
         "name=\"code\" value=\"" +
         code +
         "\"><button name=\"action\" value=\"approve\">Approve</button> <button name=\"action\" "
         "value=\"deny\">Deny</button></form>";
}

}  // namespace

// Both flows keep their state in device_logins and are told apart by kind, so a code from one is
// refused by the other's routes. A record waits as pending, decide makes it approved or denied,
// and consume uses it up when the app collects its session. The handlers hold s by reference, so
// it must outlive the router.
void add_signin_flow_routes(Router& r, Services& s) {
  r.add("POST", "/api/auth/device/start", Access::Public, [&s](Call& c) {
    // Counted before create, so a refused call leaves no record behind.
    if (!s.sign_in_per_address.hit("addr:" + c.req.remote_address)) throw ApiError(429, "rate_limited");
    // The two codes have different jobs: the app keeps the device code and polls with it, while
    // the user code travels in the page address and is shown to the person.
    auto [d, code] = s.device_logins.create("device", kDeviceTtlMs);
    return Response::json_body(
        {{"deviceCode", code},
         {"userCode", d.user_code},
         {"verifyUrl", s.settings.public_origin + "/api/auth/device/verify?code=" + d.user_code},
         {"expiresInSec", kDeviceTtlMs / 1000},
         {"intervalSec", 2}});
  });

  r.add("POST", "/api/auth/device/poll", Access::Public, [&s](Call& c) {
    auto body = c.body();
    auto mode = session_mode(body);
    auto code = text_field(body, "deviceCode", 200);
    auto proof = optional_text_field(body, "proof", 200);
    auto d = s.device_logins.find_by_code(code);
    if (!d || d->kind != "device" || d->status == "consumed")
      return Response::json_body({{"status", "not_found"}});
    if (d->status == "denied") return Response::json_body({{"status", "denied"}});
    // Expiry is looked at only while nobody has decided. A login approved in minute 9 and polled
    // in minute 11 still goes on to the lines below.
    if (d->status == "pending")
      return Response::json_body({{"status", d->expires_at <= now_ms() ? "expired" : "pending"}});
    // Checked before consume, so a wrong proof does not use up the login.
    if (proof && !constant_time_equal(*proof, d->proof)) throw ApiError(400, "invalid_token");
    // The status read above may be out of date by now, so consume has the last word: a poll for
    // which it fails gets not_found and no session.
    if (!d->user_id || !s.device_logins.consume(d->id)) return Response::json_body({{"status", "not_found"}});
    return session_answer(s, c.req, *d->user_id, mode, {{"status", "approved"}});
  });

  // Looks the record up again on each call. The POST handler relies on this after decide, because
  // its own copy still carries the old status.
  auto device_page = [&s](Call& c, const std::string& code, const std::string& note) {
    auto d = s.device_logins.find_by_user_code(code);
    if (!d || d->kind != "device")
      return Response::html(page("Unknown code", "<p>No sign-in is waiting for this code.</p>"), 404);
    return Response::html(page("Approve sign-in", device_page_body(*d, c.who ? &*c.who : nullptr, s, note)));
  };

  r.add("GET", "/api/auth/device/verify", Access::Public,
        [device_page](Call& c) { return device_page(c, c.req.query_param("code").value_or(""), ""); });

  r.add(
      "POST", "/api/auth/device/verify", Access::Public,
      [&s, device_page](Call& c) {
        // The browser sends the visitor's cookie with the form, so without this check a page on
        // another site could post an approval in their name.
        if (!origin_allowed_for_cookie_write(s, c.req)) throw ApiError(403, "unauthorized");
        auto form = parse_query(c.req.body);
        auto code = form_field(form, "code");
        auto action = form_field(form, "action");
        auto d = s.device_logins.find_by_user_code(code);
        if (!d || d->kind != "device") return device_page(c, code, "");
        if (action == "signin") {
          auto email = form_field(form, "email");
          // Lowered before both the rate check and the lookup, so changing the case of letters
          // does not open a fresh allowance. The cast is needed because tolower is undefined for
          // negative char values.
          for (auto& ch : email) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          try {
            check_sign_in_rate(s, c.req, email);
          } catch (const ApiError&) {
            return device_page(c, code, "Too many attempts. Try again later.");
          }
          auto user = s.accounts.find_by_email(email);
          // An unknown address, an account without a password and a wrong password share one
          // message, so the page does not tell which it was.
          if (!user || !user->password_hash ||
              !verify_password(*user->password_hash, form_field(form, "password")))
            return device_page(c, code, "Wrong email or password.");
          auto created = s.accounts.create_session(user->id, std::nullopt, s.settings.session_ttl_ms);
          // The page itself becomes signed in (cookie) and shows the approval buttons.
          auto resp = Response::redirect("/api/auth/device/verify?code=" + percent_encode(code));
          // 303 makes the browser fetch the page with GET, so a reload does not post the password
          // again.
          resp.status = 303;
          resp.with_header("Set-Cookie", session_cookie(c.req, s.settings, created.token, false));
          return resp;
        }
        if (!c.who || c.who->spectator) return device_page(c, code, "Sign in first.");
        // Any other action changes nothing and simply draws the page again.
        if (action == "approve" || action == "deny")
          s.device_logins.decide(d->id, action == "approve" ? "approved" : "denied", c.who->user_id);
        return device_page(c, code, "");
      },
      Work::Worker);

  // ---- provider sign-in through the stand-in identity provider

  auto require_dev = [&s] {
    // The routes that call this are registered in every setting and answer 404 outside
    // development, as if they did not exist.
    if (!s.settings.dev) throw ApiError(404, "not_found");
  };

  r.add("POST", "/api/auth/google/start", Access::Public, [&s, require_dev](Call& c) {
    require_dev();
    if (!s.sign_in_per_address.hit("addr:" + c.req.remote_address)) throw ApiError(429, "rate_limited");
    auto [d, ticket] = s.device_logins.create("google", kDeviceTtlMs);
    return Response::json_body(
        {{"id", d.user_code},
         {"url", s.settings.public_origin + "/api/auth/dev-idp?provider=google&flow=" + d.user_code},
         {"ticket", ticket},
         {"expiresInSec", kDeviceTtlMs / 1000}});
  });

  r.add("POST", "/api/auth/google/finish", Access::Public, [&s, require_dev](Call& c) {
    require_dev();
    auto body = c.body();
    auto id = text_field(body, "id", 100);
    auto ticket = text_field(body, "ticket", 200);
    auto proof = text_field(body, "proof", 200);
    auto d = s.device_logins.find_by_code(ticket);
    // Three values must agree: the ticket the shell kept from start, the id that went through the
    // browser, and the proof from the deep link. A mismatch in any of them gives the same answer.
    if (!d || d->kind != "google" || d->user_code != id || !constant_time_equal(proof, d->proof))
      throw ApiError(400, "google_failed");
    if (d->status == "denied") throw ApiError(400, "google_cancelled");
    if (d->expires_at <= now_ms() && d->status == "pending") throw ApiError(400, "login_expired");
    if (d->status != "approved" || !d->user_id || !s.device_logins.consume(d->id))
      throw ApiError(400, "google_failed");
    // The shell sends no `session`: it always holds a bearer token.
    return session_answer(s, c.req, *d->user_id, "token");
  });

  // Builds one handler per provider. The name is captured by value because the parameter is gone
  // by the time a request arrives.
  auto browser_start = [&s](const std::string& provider) {
    return [&s, provider](Call& c) {
      auto back = safe_return(c.req.query_param("return"));
      if (!s.settings.dev) return Response::redirect("/login?error=" + provider + "_failed");
      return Response::redirect("/api/auth/dev-idp?provider=" + provider + "&return=" + percent_encode(back));
    };
  };
  r.add("GET", "/api/auth/google/start", Access::Public, browser_start("google"));
  r.add("GET", "/api/auth/apple/start", Access::Public, browser_start("apple"));

  r.add("GET", "/api/auth/dev-idp", Access::Public, [&s, require_dev](Call& c) {
    require_dev();
    // Reduced to one of two fixed words, so it can go into the page without escaping.
    auto provider = c.req.query_param("provider").value_or("google") == "apple" ? "apple" : "google";
    std::string hidden = "<input type=\"hidden\" name=\"provider\" value=\"" + std::string(provider) + "\">";
    if (auto flow = c.req.query_param("flow"))
      hidden += "<input type=\"hidden\" name=\"flow\" value=\"" + html_escape(*flow) + "\">";
    // Filtered here and again when the form comes back, since a hidden field can be changed in the
    // browser.
    if (auto back = c.req.query_param("return"))
      hidden += "<input type=\"hidden\" name=\"return\" value=\"" + html_escape(safe_return(back)) + "\">";
    return Response::html(
        page("Stand-in identity provider",
             "<p>Development sign-in: no real " + std::string(provider) +
                 " account is involved. Enter who you want to be.</p><form method=\"post\">" + hidden +
                 "<label>Email <input name=\"email\" type=\"email\" required></label><label>Name <input "
                 "name=\"name\"></label>"
                 "<button name=\"action\" value=\"allow\">Continue</button> <button name=\"action\" "
                 "value=\"cancel\" "
                 "formnovalidate>Cancel</button></form>"));
  });

  r.add("POST", "/api/auth/dev-idp", Access::Public, [&s, require_dev](Call& c) {
    require_dev();
    if (!origin_allowed_for_cookie_write(s, c.req)) throw ApiError(403, "unauthorized");
    auto form = parse_query(c.req.body);
    std::string provider = form_field(form, "provider") == "apple" ? "apple" : "google";
    auto flow = form_field(form, "flow");
    bool cancelled = form_field(form, "action") == "cancel";
    std::optional<User> user;
    // Holds the reason for the login page and is read only when there is no user. Cancel keeps
    // "google_cancelled", closed registration gives "registration_closed", and a refused account
    // or bad field gives "google_failed".
    std::string failure = provider + "_cancelled";
    if (!cancelled) {
      json probe = {{"email", form_field(form, "email")}, {"name", form_field(form, "name")}};
      try {
        auto email = email_field(probe, "email");
        auto name = text_field(probe, "name", 100, false);
        user = provider_account(s, email, name);
        failure = user ? "" : "registration_closed";
      } catch (const ApiError&) {
        failure = provider + "_failed";
      }
    }
    if (!flow.empty()) {
      // Shell flow: record the outcome; the proof travels back only through the deep link.
      auto d = s.device_logins.find_by_user_code(flow);
      if (!d || d->kind != "google")
        return Response::html(page("Sign-in not found", "<p>Start again in the app.</p>"), 404);
      // A refused account is recorded as denied just like a cancel, so the shell's finish call
      // reports google_cancelled for both.
      s.device_logins.decide(d->id, user ? "approved" : "denied",
                             user ? std::optional(user->id) : std::nullopt);
      if (!user) return Response::html(page("Sign-in cancelled", "<p>You can close this window.</p>"));
      auto link = deep_link(*d);
      auto resp = Response::html(page("Signed in", "<p>Return to Brindlow.</p><p><a href=\"" +
                                                       html_escape(link) + "\">Open Brindlow</a></p>"));
      // The Location header sends the browser straight to the shell, and the body keeps the same
      // link for a browser that does not follow it.
      resp.status = 303;
      resp.with_header("Location", link);
      return resp;
    }
    auto back = safe_return(form_field(form, "return"));
    if (!user) return Response::redirect("/login?error=" + failure);
    auto created = s.accounts.create_session(user->id, std::nullopt, s.settings.session_ttl_ms);
    auto resp = Response::redirect(back);
    resp.status = 303;
    resp.with_header("Set-Cookie", session_cookie(c.req, s.settings, created.token, false));
    return resp;
  });
}

}  // namespace brindlow::server
