#include "server/app/goal_status.hpp"

#include <algorithm>

namespace brindlow::server {

namespace {
constexpr std::int64_t kParkedAfterMs = 14LL * 24 * 60 * 60 * 1000;
}

std::string shown_goal_status(const Goal& g, const GoalCards& cards, std::int64_t now_ms) {
  if (g.status == "archived" || g.status == "planning") return g.status;
  if (cards.total > 0 && cards.done == cards.total) return "done";
  // A resume stamps status_changed_at, so a goal whose cards have not moved is not parked again at once.
  auto last_move = std::max(cards.last_change, g.status_changed_at);
  if (cards.total > 0 && now_ms - last_move > kParkedAfterMs) return "parked";
  return g.status == "done" || g.status == "parked" ? "in_progress" : g.status;
}

}  // namespace brindlow::server
