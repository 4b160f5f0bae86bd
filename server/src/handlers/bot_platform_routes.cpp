// The bot platform as each user sees it (/me/tarnwick/…): bot workspaces, their bots and the wallet.
// Everything here belongs to the caller, not to the team; only a team's guests are refused, as they may
// not bring bots in. Another user's workspace answers not_found, as if it did not exist.
#include <cmath>

#include "server/app/validate.hpp"
#include "server/handlers/platform_access.hpp"
#include "server/handlers/routes.hpp"

namespace brindlow::server {
namespace {

// Measured with utf8_length on the trimmed name, not in bytes.
constexpr std::size_t kMaxNameChars = 60;
constexpr std::int64_t kWorkspaceLimit = 5;
// Counted over all workspaces of one owner, besides the slot limit of each workspace.
constexpr std::int64_t kBotLimit = 50;
// Creating a second workspace needs this much credit, so a new one does not stop right away.
constexpr std::int64_t kMinBalanceForAnotherMicros = 20'000'000;

// Returns the trimmed name, so "  Helper " is checked for duplicates and stored as "Helper". A
// name of only spaces counts as empty.
std::string name_field(const json& body) {
  auto it = body.find("name");
  if (it == body.end() || !it->is_string()) throw ApiError(400, "invalid_name");
  auto name = trim(it->get<std::string>());
  if (name.empty() || utf8_length(name) > kMaxNameChars) throw ApiError(400, "invalid_name");
  return name;
}

// All four numbers are required, also for a resize; there is no partial size. A fraction or a
// numeric string is refused as invalid_spec.
WorkspaceSpec size_field(const json& body) {
  auto whole = [&](const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) throw ApiError(400, "invalid_spec");
    return it->get<std::int64_t>();
  };
  // Filled by position, so the order must match the members of WorkspaceSpec.
  WorkspaceSpec size{whole("vcpu"), whole("memMb"), whole("diskGb"), whole("slots")};
  if (!valid_size(size)) throw ApiError(400, "invalid_spec");
  return size;
}

// Treats a missing key as an error. Workspace creation, where the mode is optional, therefore
// tests for the key first and falls back to "eco".
std::string run_mode_field(const json& body) {
  auto it = body.find("runMode");
  if (it == body.end() || !it->is_string() || (*it != "eco" && *it != "always_on"))
    throw ApiError(400, "invalid_request");
  return it->get<std::string>();
}

// Every route that names a workspace in its path comes through here. A missing workspace and
// someone else's give the same error.
BotWorkspace owned_workspace(Services& s, const Identity& id, const std::string& workspace_id) {
  auto w = s.platform.workspace(workspace_id);
  if (!w || w->owner_user_id != id.user_id) throw ApiError(404, "not_found");
  return *w;
}

// Expects a workspace that owned_workspace has already cleared. The comparison ties the bot to it;
// without it, the path could pair the caller's own workspace with a bot from another one.
PlatformBot bot_in(Services& s, const BotWorkspace& w, const std::string& bot_id) {
  auto bot = s.platform.bot(bot_id);
  if (!bot || bot->workspace_id != w.id) throw ApiError(404, "not_found");
  return *bot;
}

// Loads the bots with one more query per workspace. botCount is taken from that same list, so the
// two always agree.
json workspace_json(Services& s, const BotWorkspace& w) {
  json bots = json::array();
  for (const auto& b : s.platform.bots(w.id))
    bots.push_back({{"id", b.id},
                    {"name", b.name},
                    {"model", b.model},
                    {"mascotVariant", b.mascot_variant ? json(*b.mascot_variant) : json(nullptr)}});
  return {{"id", w.id},
          {"name", w.name},
          {"runState", s.platform.run_state(w)},
          {"plan", w.plan},
          {"vcpu", w.size.vcpu},
          {"memMb", w.size.mem_mb},
          {"diskGb", w.size.disk_gb},
          {"slots", w.size.slots},
          {"botCount", bots.size()},
          {"runMode", w.run_mode},
          {"idleMinutes", w.idle_minutes},
          {"bots", bots}};
}

}  // namespace

void add_bot_platform_routes(Router& r, Services& s) {
  // Wraps each handler so that the caller is resolved first and handed over as the identity.
  // platform_caller runs inside platform_call, so its errors are handled the same way as the
  // handler's own.
  auto route = [&r, &s](const char* method, const char* path, auto handler) {
    r.add(method, path, Access::User, [&s, handler](Call& c) {
      return platform_call([&] { return handler(c, platform_caller(s, c, "workspace_disabled")); });
    });
  };

  route("GET", "/api/me/tarnwick/workspaces", [&s](Call&, const Identity& id) {
    // Starts as an explicit array so that a user without workspaces gets [] and not null.
    json list = json::array();
    for (const auto& w : s.platform.workspaces(id.user_id)) list.push_back(workspace_json(s, w));
    return Response::json_body(list);
  });

  route("GET", "/api/me/tarnwick/workspace-options",
        [](Call&, const Identity&) { return Response::json_body(workspace_options_json()); });

  route("GET", "/api/me/tarnwick/balance", [&s](Call&, const Identity& id) {
    return Response::json_body({{"balanceMicroUsd", s.platform.balance(id.user_id)}});
  });

  route("POST", "/api/me/tarnwick/workspaces/quote", [](Call& c, const Identity&) {
    // Uses the same size check as creation and resize, so a size that can be quoted also passes
    // there. Nothing is stored.
    auto size = size_field(c.body());
    auto hour = hour_micros(size);
    return Response::json_body({{"hourMicros", hour}, {"monthMicros", hour * kHoursPerMonth}});
  });

  route("POST", "/api/me/tarnwick/workspaces", [&s](Call& c, const Identity& id) {
    auto body = c.body();
    auto name = name_field(body);
    auto size = size_field(body);
    auto run_mode = body.contains("runMode") ? run_mode_field(body) : std::string("eco");
    // The body is fully checked by now, so a malformed request opens no transaction. The name,
    // limit and balance checks share one with the insert they guard.
    auto tx = s.db.transaction();
    if (s.platform.name_taken(id.user_id, name)) throw ApiError(409, "name_taken");
    auto owned = s.platform.workspaces(id.user_id).size();
    // The count excludes the new workspace: with 4 owned a fifth is allowed, with 5 it is refused.
    if (static_cast<std::int64_t>(owned) >= kWorkspaceLimit) throw ApiError(409, "workspace_limit");
    // The first workspace needs no credit. For later ones a balance of exactly 20,000,000
    // micro-dollars, 20 dollars, is enough.
    if (owned > 0 && s.platform.balance(id.user_id) < kMinBalanceForAnotherMicros)
      throw ApiError(402, "insufficient_balance");
    auto w = s.platform.create_workspace(id.user_id, name, size, run_mode);
    tx.commit();
    return Response::json_body({{"id", w.id}}, 201);
  });

  route("PATCH", "/api/me/tarnwick/workspaces/{id}", [&s](Call& c, const Identity& id) {
    auto body = c.body();
    auto w = owned_workspace(s, id, c.param("id"));
    // One setting per request, so the order of the branches below does not matter and no change is
    // applied halfway.
    if (body.size() != 1) throw ApiError(400, "invalid_request");
    if (body.contains("runMode")) {
      auto mode = run_mode_field(body);
      // A trial may still send "eco"; only the switch to "always_on" is refused.
      if (w.plan == "trial" && mode == "always_on") throw ApiError(409, "trial_is_eco");
      s.platform.set_run_mode(w.id, mode);
    } else if (body.contains("idleMinutes")) {
      const auto& v = body["idleMinutes"];
      bool allowed = false;
      // The type is tested along with the value, so a string or a fraction matches no choice, and
      // the conversion after the loop is sure to find an integer.
      for (auto m : kIdleMinuteChoices)
        allowed = allowed || (v.is_number_integer() && v.get<std::int64_t>() == m);
      if (!allowed) throw ApiError(400, "invalid_request");
      s.platform.set_idle_minutes(w.id, v.get<std::int64_t>());
    } else if (body.contains("name")) {
      auto name = name_field(body);
      auto tx = s.db.transaction();
      // Passes the workspace's own id as well, since the one being renamed already holds a name.
      if (s.platform.name_taken(id.user_id, name, w.id)) throw ApiError(409, "name_taken");
      s.platform.rename_workspace(w.id, name);
      tx.commit();
    } else {
      throw ApiError(400, "invalid_request");
    }
    return Response::no_content();
  });

  route("POST", "/api/me/tarnwick/workspaces/{id}/resize", [&s](Call& c, const Identity& id) {
    auto size = size_field(c.body());
    auto tx = s.db.transaction();
    // Read inside the transaction, because the checks below compare the new size with these stored
    // values.
    auto w = owned_workspace(s, id, c.param("id"));
    if (w.plan == "trial") throw ApiError(409, "trial_fixed");
    // The same disk size passes, so the other values can change alone; going from 40 to 20 is
    // refused.
    if (size.disk_gb < w.size.disk_gb) throw ApiError(409, "disk_shrink");
    // Slots may shrink down to the number of bots present: with 3 bots, 3 slots pass and 2 are
    // refused.
    if (static_cast<std::int64_t>(s.platform.bots(w.id).size()) > size.slots)
      throw ApiError(409, "slots_in_use");
    auto state = s.platform.run_state(w);
    bool live = state == "running" || state == "starting";
    // While the workspace runs or starts, a different vCPU count is refused outright, unlike
    // memory, which is applied with a restart. Disk and slots change without either.
    if (live && size.vcpu != w.size.vcpu) throw ApiError(409, "restart_required");
    // A memory change takes effect by restarting a workspace that runs; a stopped one just starts bigger.
    bool restarted = live && size.mem_mb != w.size.mem_mb;
    // For a running workspace, going from 4096 to 8192 MB passes true here; the same change on a
    // stopped one passes false. The client is told the same value.
    s.platform.resize(w.id, size, restarted);
    tx.commit();
    return Response::json_body({{"restarted", restarted}});
  });

  route("DELETE", "/api/me/tarnwick/workspaces/{id}", [&s](Call& c, const Identity& id) {
    auto tx = s.db.transaction();
    auto w = owned_workspace(s, id, c.param("id"));
    // Its bots go with it; team agents linked to them stay (with their messages) and show as deleted.
    s.platform.delete_workspace(w.id);
    tx.commit();
    return Response::no_content();
  });

  route("POST", "/api/me/tarnwick/workspaces/{id}/bots", [&s](Call& c, const Identity& id) {
    auto body = c.body();
    auto name = name_field(body);
    // A missing model becomes null and fails the string test below. name_field has already refused
    // a body that is not an object, on which value() would throw.
    auto model = body.value("model", json());
    // A model is accepted only if turn_micros has a result for it.
    if (!model.is_string() || !turn_micros(model.get<std::string>())) throw ApiError(400, "invalid_model");
    auto tx = s.db.transaction();
    auto w = owned_workspace(s, id, c.param("id"));
    if (s.platform.bot_name_taken(w.id, name)) throw ApiError(409, "name_taken");
    // Uses >= where resize uses >, because one more bot is about to be added: with 3 slots, the
    // third bot fits and a fourth is refused.
    if (static_cast<std::int64_t>(s.platform.bots(w.id).size()) >= w.size.slots)
      throw ApiError(409, "bot_slots_exceeded");
    if (s.platform.bot_count_of_owner(id.user_id) >= kBotLimit) throw ApiError(409, "bot_limit");
    auto bot = s.platform.create_bot(w, name, model.get<std::string>());
    tx.commit();
    return Response::json_body({{"id", bot.id}}, 201);
  });

  route("PATCH", "/api/me/tarnwick/workspaces/{id}/bots/{botId}", [&s](Call& c, const Identity& id) {
    auto name = name_field(c.body());
    auto tx = s.db.transaction();
    auto w = owned_workspace(s, id, c.param("id"));
    // Must follow the ownership check, as bot_in compares only workspace ids and not owners.
    auto bot = bot_in(s, w, c.param("botId"));
    if (s.platform.bot_name_taken(w.id, name, bot.id)) throw ApiError(409, "name_taken");
    // The bot's name and the copies shown in teams change in one transaction, so they cannot drift
    // apart.
    s.platform.rename_bot(bot.id, name);
    // Teams see the new name; handles stay, since people mention the bot by them.
    s.workspaces.rename_bot_agents(bot.id, name);
    tx.commit();
    return Response::no_content();
  });

  route("DELETE", "/api/me/tarnwick/workspaces/{id}/bots/{botId}", [&s](Call& c, const Identity& id) {
    auto tx = s.db.transaction();
    auto w = owned_workspace(s, id, c.param("id"));
    // bot_in throws before delete_bot is reached when the bot is not in this workspace.
    s.platform.delete_bot(bot_in(s, w, c.param("botId")).id);
    tx.commit();
    return Response::no_content();
  });
}

}  // namespace brindlow::server
