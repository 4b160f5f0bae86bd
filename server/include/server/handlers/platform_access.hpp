#pragma once
// Shared by the bot platform and bot linking routes.
#include "server/app/services.hpp"
#include "server/http/router.hpp"

namespace brindlow::server {

// The caller of a bot route: refused with `disabled_code` while the platform is off, and with
// "forbidden" for a guest of the current team.
inline const Identity& platform_caller(Services& s, const Call& c, const char* disabled_code) {
  if (!s.settings.bot_platform) throw ApiError(403, disabled_code);
  const auto& id = c.member();
  if (id.role == "guest") throw ApiError(403, "forbidden");
  return id;
}

// The bot screens show each error code as its own text, and those texts name the platform's codes: the
// server's general "validation" (a body that is not a JSON object) reads "invalid_request" here.
template <class Handler>
Response platform_call(Handler&& handler) {
  try {
    return handler();
  } catch (const ApiError& e) {
    if (e.code() != "validation") throw;
    throw ApiError(400, "invalid_request", e.extra());
  }
}

}  // namespace brindlow::server
