#pragma once
#include <ostream>

#include "server/app/services.hpp"

namespace brindlow::server {

// The demo team's reporting lines, a month of its bots' runs, spend and finished cards, and a
// credential request only a person may turn down; once per data directory.
void seed_demo_insights(Services& s, std::ostream& out);

}  // namespace brindlow::server
