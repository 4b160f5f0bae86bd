#pragma once
// What a goal's cards say about it, derived on every read: the goals list and the needs-you inbox must agree
// on when a goal is done or parked.
#include <cstdint>
#include <string>

#include "server/stores/goals.hpp"

namespace brindlow::server {

/** The status a goal shows: done when it has cards and all are done, parked when neither its cards nor its
 *  status moved for two weeks, else what was set ("archived" and "planning" stay as set). */
std::string shown_goal_status(const Goal& g, const GoalCards& cards, std::int64_t now_ms);

}  // namespace brindlow::server
