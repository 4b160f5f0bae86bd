#pragma once
#include "server/app/services.hpp"
#include "server/http/router.hpp"

namespace brindlow::server {

void add_org_routes(Router& r, Services& s);        // reporting lines
void add_analytics_routes(Router& r, Services& s);  // what the team's bots delivered and spent

}  // namespace brindlow::server
