/*
 * Turns the command line into one Settings value, or into a text with an error flag. A first pass
 * flattens the arguments into one word list, putting a configuration file's words where the option
 * naming it stood. A second pass reads that list from left to right, and rules spanning several
 * options are checked once it has ended. Billing options do not travel in the returned value: they
 * go straight into the process-wide object behind billing_settings(), so parsing has to come
 * before its readers.
 */
#include "server/app/settings.hpp"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "server/app/billing_settings.hpp"
#include "server/app/config_file.hpp"
#include "server/fetch/address_policy.hpp"

namespace brindlow::server {

namespace {
// Returned as the text for --help. The defaults and ranges quoted here are plain text, so a change
// to one in the code has to be repeated here by hand.
constexpr const char* kUsage =
    R"(brindlow-server: the Brindlow team-chat server (REST under /api, realtime under /events).

Usage: brindlow-server --data-dir DIR [options]

  --listen HOST:PORT        address to serve on (default 127.0.0.1:8787)
  --allow-remote            permit a non-loopback --listen address
  --data-dir DIR            where the database, uploads and logs live (created when missing)
  --database URL            postgres://USER@HOST/DB (libpq URI) or sqlite:PATH (default sqlite:DIR/brindlow.db)
  --bus URL                 redis://HOST:PORT[/DB] or unix:PATH: realtime events, tickets and limits
                            shared by several server nodes (default: this process only)
  --bus-retention N         events kept per workspace on the bus (default 20000)
  --web-root DIR            serve the built web client from DIR (client routes fall back to index.html)
  --public-origin URL       origin used in links the server hands out (default http://HOST:PORT)
  --demo                    seed a demo workspace with people, channels and a bot
  --dev                     development pages: mail outbox, stand-in identity provider (loopback only;
                            refused together with --allow-remote)
  --registration open|closed  whether new accounts may sign up (default open)
  --public-workspace HANDLE let anyone watch this workspace read-only at /api/watch/HANDLE
  --threads N               I/O threads (default 2)
  --ping-interval-sec N     realtime ping after N idle seconds (default 25)
  --upload-limit-mb N       largest accepted upload (default 25)
  --member-policy open|moderated  moderated: workspace admins may delete any message (default open)
  --bot-reply-ms N          the built-in bot's working time before it answers (default 600)
  --bot-platform on|off     bot workspaces and linking bots into teams (default on)
  --bot-start-ms N          how long a stopped bot workspace takes to start (default 3000)
  --wallet-start-usd N      each user's starting bot credit in whole dollars (default 25)
  --no-invite-links         refuse share links (invite_links_disabled); e-mail invitations still work
  --no-link-previews        answer link_preview_disabled instead of fetching link previews
  --outside-fetch           with --dev, let the image proxy and link previews reach outside sites
                            (development servers otherwise fetch nothing beyond the allow-list)
  --dev-fetch-allow HOST:PORT  (with --dev, for tests) let the image proxy and link previews reach this
                            loopback address, e.g. a fixture server; repeatable; never on by default
  --billing standin         team billing through the stand-in payment provider (hosted pages on this
                            server, test cards); without it billing is off and its routes answer 404
  --billing-webhook-secret-file FILE  key that signs the payment provider's webhook events
                            (default DATA_DIR/billing-webhook.secret, created on first start)
  --billing-webhook-delay-ms N  the stand-in's delay before it sends an event (default 1000)
  --operator EMAIL          this account may open the operator console (repeatable; the address must be
                            verified)
  --operator-mail EMAIL     queue a notice to this address on each sign-up and billing event (the console
                            shows their delivery)
  --config FILE             read options from FILE first, one per line ("listen = 127.0.0.1:8787",
                            "demo"); options after --config on the command line take precedence
  --help                    show this text
)";
}  // namespace

// One object for the whole process, built on the first call. The reference is writable and nothing
// here locks it, so writes belong to start-up, before other threads read it. Values stored by a
// parse that fails later stay in place.
BillingSettings& billing_settings() {
  static BillingSettings settings;
  return settings;
}

bool is_loopback_host(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// The default is worked out on request, so it follows the final data_dir wherever --data-dir stood
// among the options. With data_dir "/srv/chat" the result is "sqlite:/srv/chat/brindlow.db".
std::string database_location(const Settings& settings) {
  return settings.database.empty() ? "sqlite:" + settings.data_dir + "/brindlow.db" : settings.database;
}

// The result takes three shapes: settings with an empty text, the help text with the error flag
// off, or an error text with the flag on. A repeated value option keeps its last value, except
// --operator and --dev-fetch-allow, which collect theirs.
ParsedOptions parse_options(int argc, char** argv) {
  Settings s;
  bool outside_fetch = false;
  auto fail = [](std::string msg) {
    return ParsedOptions{std::nullopt, std::move(msg) + "\n(see --help)", true};
  };
  // A configuration file's options take the place of --config FILE, so whatever follows on the command
  // line overrides them.
  std::vector<std::string> args;
  // With "--threads 4 --config f --threads 8" and threads = 2 in f, the list holds 4, 2, 8 and the
  // last one wins. The file's words are not scanned again here, so a --config among them would end
  // as an unknown option in the second pass.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--config") {
      args.emplace_back(argv[i]);
      continue;
    }
    if (i + 1 >= argc) return fail("--config needs a value");
    auto words = read_config_file(argv[++i]);
    if (!words) return fail(words.error());
    args.insert(args.end(), words->begin(), words->end());
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    // This view stays valid after value() moves i, because args no longer changes in this loop.
    // The error messages below still name the option, not its value.
    const std::string_view a = args[i];
    // Takes the next word as it stands, even one that begins with dashes. Moving i also stops the
    // loop from reading that value as an option of its own.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return std::string(args[++i]);
    };
    // Help ends the parse as soon as it is reached, so missing required options do not matter, but
    // a bad option before it is still reported first.
    if (a == "--help" || a == "-h") return ParsedOptions{std::nullopt, kUsage, false};
    if (a == "--demo") {
      s.demo = true;
    } else if (a == "--dev") {
      s.dev = true;
    } else if (a == "--outside-fetch") {
      outside_fetch = true;
    } else if (a == "--no-invite-links") {
      s.invite_links = false;
    } else if (a == "--no-link-previews") {
      s.link_previews = false;
    } else if (a == "--allow-remote") {
      s.allow_remote = true;
    } else if (a == "--listen" || a == "--data-dir" || a == "--database" || a == "--web-root" ||
               a == "--bus" || a == "--bus-retention" || a == "--public-origin" || a == "--registration" ||
               a == "--public-workspace" || a == "--threads" || a == "--upload-limit-mb" ||
               a == "--ping-interval-sec" || a == "--member-policy" || a == "--bot-reply-ms" ||
               a == "--dev-fetch-allow" || a == "--bot-platform" || a == "--bot-start-ms" ||
               a == "--wallet-start-usd" || a == "--billing" || a == "--billing-webhook-secret-file" ||
               a == "--billing-webhook-delay-ms" || a == "--operator" || a == "--operator-mail") {
      // A new value option needs an entry in the list above and a branch below. Without the entry
      // it is refused as unknown; without the branch its value is consumed and nothing is stored.
      auto v = value();
      if (!v) return fail(std::string(a) + " needs a value");
      if (a == "--listen") {
        // Splitting at the last colon leaves the colons of an IPv6 address in the host:
        // "[::1]:8787" gives "[::1]" and "8787".
        auto colon = v->rfind(':');
        if (colon == std::string::npos) return fail("--listen expects HOST:PORT");
        s.listen_host = v->substr(0, colon);
        // The host is kept without brackets, so "[::1]" is stored as "::1". The default public
        // origin puts them back.
        if (s.listen_host.size() > 2 && s.listen_host.front() == '[')
          s.listen_host = s.listen_host.substr(1, s.listen_host.size() - 2);
        try {
          auto port = std::stoul(v->substr(colon + 1));
          // Checked before the cast, which would turn 65536 into port 0. The throw shares the
          // handler that catches an empty or non-numeric port.
          if (port > 65535) throw std::out_of_range("port");
          s.listen_port = static_cast<unsigned short>(port);
        } catch (const std::exception&) {
          return fail("--listen has a bad port");
        }
      } else if (a == "--data-dir") {
        s.data_dir = *v;
      } else if (a == "--database") {
        bool postgres = v->rfind("postgres://", 0) == 0 || v->rfind("postgresql://", 0) == 0;
        // Seven is the length of "sqlite:", so the scheme without a path is refused. The --bus
        // check below does the same with the five characters of "unix:".
        if (!postgres && (v->rfind("sqlite:", 0) != 0 || v->size() == 7))
          return fail("--database is postgres://… or sqlite:PATH");
        s.database = *v;
      } else if (a == "--bus") {
        if (v->rfind("redis://", 0) != 0 && (v->rfind("unix:", 0) != 0 || v->size() == 5))
          return fail("--bus is redis://HOST:PORT[/DB] or unix:PATH");
        s.bus = *v;
      } else if (a == "--bus-retention") {
        unsigned long n = 0;
        try {
          n = std::stoul(*v);
        } catch (const std::exception&) {
          return fail("--bus-retention expects a number");
        }
        if (n < 10 || n > 10'000'000) return fail("--bus-retention is 10..10000000");
        s.bus_retention = n;
      } else if (a == "--web-root") {
        s.web_root = *v;
      } else if (a == "--public-origin") {
        while (!v->empty() && v->back() == '/') v->pop_back();
        if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)
          return fail("--public-origin must be http(s)://…");
        s.public_origin = *v;
      } else if (a == "--registration") {
        if (*v != "open" && *v != "closed") return fail("--registration is open or closed");
        s.registration_open = *v == "open";
      } else if (a == "--dev-fetch-allow") {
        // Parsed here only to reject bad input early; the original text is what gets stored.
        // Whether --dev is present is checked after the loop, since it may come later.
        if (!fetch::parse_allowed_endpoint(*v))
          return fail("--dev-fetch-allow expects a loopback address and port, e.g. 127.0.0.1:8080");
        s.dev_fetch_allow.push_back(*v);
      } else if (a == "--billing") {
        if (*v != "standin") return fail("--billing is standin");
        billing_settings().provider = *v;
      } else if (a == "--billing-webhook-secret-file") {
        billing_settings().webhook_secret_file = *v;
      } else if (a == "--operator") {
        billing_settings().operators.push_back(*v);
      } else if (a == "--operator-mail") {
        auto at = v->find('@');
        // A check of shape, not of existence: text on both sides of the first @, at most 254
        // characters, and no blanks or separators that could turn one address into several.
        if (at == std::string::npos || at == 0 || at + 1 >= v->size() || v->size() > 254 ||
            v->find_first_of(" \t\r\n,;<>") != std::string::npos)
          return fail("--operator-mail expects one e-mail address");
        billing_settings().operator_mail = *v;
      } else if (a == "--public-workspace") {
        s.public_workspace = *v;
      } else if (a == "--member-policy") {
        if (*v != "open" && *v != "moderated") return fail("--member-policy is open or moderated");
        s.member_policy = *v;
      } else if (a == "--bot-platform") {
        if (*v != "on" && *v != "off") return fail("--bot-platform is on or off");
        s.bot_platform = *v == "on";
      } else if (a == "--threads" || a == "--upload-limit-mb" || a == "--ping-interval-sec" ||
                 a == "--bot-reply-ms" || a == "--bot-start-ms" || a == "--wallet-start-usd" ||
                 a == "--billing-webhook-delay-ms") {
        // The number stays in the wide type until its own range check has passed, and is narrowed
        // only then. Input such as "-1" wraps to a huge value in std::stoul and is stopped by the
        // upper bound.
        unsigned long n = 0;
        try {
          n = std::stoul(*v);
        } catch (const std::exception&) {
          return fail(std::string(a) + " expects a number");
        }
        if (a == "--billing-webhook-delay-ms") {
          if (n > 60000) return fail("--billing-webhook-delay-ms is 0..60000");
          billing_settings().webhook_delay_ms = static_cast<unsigned>(n);
        } else if (a == "--bot-start-ms") {
          if (n > 600000) return fail("--bot-start-ms is 0..600000");
          s.bot_start_ms = static_cast<unsigned>(n);
        } else if (a == "--wallet-start-usd") {
          if (n > 1'000'000) return fail("--wallet-start-usd is 0..1000000");
          // Stored in millionths of a dollar: 25 becomes 25,000,000. The cast comes before the
          // multiplication because the largest allowed amount gives 10^12, which does not fit in
          // 32 bits.
          s.wallet_start_micros = static_cast<std::int64_t>(n) * 1'000'000;
        } else if (a == "--bot-reply-ms") {
          if (n > 600000) return fail("--bot-reply-ms is 0..600000");
          s.bot_reply_ms = static_cast<unsigned>(n);
        } else if (a == "--ping-interval-sec") {
          if (n < 1 || n > 55)
            return fail("--ping-interval-sec is 1..55 (clients give up after 60 quiet seconds)");
          s.ping_interval_sec = static_cast<unsigned>(n);
        } else if (a == "--threads") {
          if (n < 1 || n > 64) return fail("--threads is 1..64");
          s.threads = static_cast<unsigned>(n);
        } else {
          // Only --upload-limit-mb is left at this point. An option added to the outer condition
          // without its own branch would land here and change the upload limit.
          if (n < 1 || n > 1024) return fail("--upload-limit-mb is 1..1024");
          // Mebibytes to bytes: 25 becomes 26,214,400.
          s.upload_limit = n * 1024 * 1024;
        }
      }
    } else {
      return fail("unknown option " + std::string(a));
    }
  }
  // These checks wait for the whole list because options may come in any order and a later one may
  // replace an earlier one.
  if (s.data_dir.empty()) return fail("--data-dir is required");
  // The development pages sign anyone in as the identity they type and show mail with one-time links.
  if (s.dev && s.allow_remote) return fail("--dev cannot be combined with --allow-remote");
  if (!s.dev_fetch_allow.empty() && !s.dev) return fail("--dev-fetch-allow needs --dev");
  // Development and test servers run on machines whose network is not theirs to use.
  s.outside_fetch = !s.dev || outside_fetch;
  // Together with the rule that --dev excludes --allow-remote, this keeps a development server on
  // a loopback host.
  if (!s.allow_remote && !is_loopback_host(s.listen_host))
    return fail("refusing to listen on " + s.listen_host +
                " (not loopback); pass --allow-remote to do it anyway");
  if (s.public_origin.empty()) {
    auto host = s.listen_host.find(':') != std::string::npos ? "[" + s.listen_host + "]" : s.listen_host;
    s.public_origin = "http://" + host + ":" + std::to_string(s.listen_port);
  }
  return ParsedOptions{s, {}, false};
}

}  // namespace brindlow::server
