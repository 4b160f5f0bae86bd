/*
 * Tracks which link belongs to which shown notification. Entries are added when a notification is
 * shown and removed when it is clicked or closed, pushed out by newer ones, or replaced under the
 * same tag. Ids come from the notification service, so an unknown id is normal and simply yields
 * nothing.
 */
#include "core/notification_links.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

using Link = std::optional<std::string>;

// Folds two levels into one value: "<not ours>" stands for an id that is not tracked, and nullopt
// for a tracked notification without a link.
Link click_link(NotificationLinks& links, std::uint32_t id) {
  auto click = links.clicked(id);
  if (!click) return Link("<not ours>");
  return click->link;
}

TEST(NotificationLinks, EachNotificationOpensItsOwnLinkOnce) {
  NotificationLinks links;
  links.shown(7, "", "brindlow://d/alice");
  links.shown(8, "", "brindlow://c/general");
  links.shown(9, "", std::nullopt);

  // The older notification still opens its own conversation, not the newest one's.
  EXPECT_EQ(click_link(links, 7), Link("brindlow://d/alice"));
  EXPECT_EQ(click_link(links, 7), Link("<not ours>")) << "a click is taken once";
  EXPECT_EQ(click_link(links, 9), std::nullopt) << "no link: the click only shows the window";
  EXPECT_EQ(click_link(links, 42), Link("<not ours>")) << "other programs' notifications";

  links.closed(8);
  EXPECT_EQ(click_link(links, 8), Link("<not ours>"));
  // The clicks removed 7 and 9 and the close removed 8, so nothing is left behind.
  EXPECT_EQ(links.size(), 0u);
}

TEST(NotificationLinks, ATagReplacesItsNotificationAndItsLink) {
  NotificationLinks links;
  // 0 means there is no earlier notification to replace.
  EXPECT_EQ(links.replaces("dm:alice"), 0u);
  links.shown(3, "dm:alice", "brindlow://d/alice?m=1");
  links.shown(4, "dm:bob", "brindlow://d/bob");
  EXPECT_EQ(links.replaces("dm:alice"), 3u);
  EXPECT_EQ(links.replaces(""), 0u) << "untagged notifications never replace";

  // The service kept the id (the usual case), or numbered the replacement anew: one entry either way.
  links.shown(3, "dm:alice", "brindlow://d/alice?m=2");
  EXPECT_EQ(links.size(), 2u);
  // The tag identifies the entry here, so the new id 5 takes over and id 3 is forgotten.
  links.shown(5, "dm:alice", "brindlow://d/alice?m=3");
  EXPECT_EQ(links.size(), 2u);
  EXPECT_EQ(click_link(links, 3), Link("<not ours>"));
  EXPECT_EQ(click_link(links, 5), Link("brindlow://d/alice?m=3"));
}

TEST(NotificationLinks, KeepsABoundedNumberOldestFirstOut) {
  NotificationLinks links;
  links.shown(0, "", "brindlow://d/ignored");  // 0 is the service's "none"
  EXPECT_EQ(links.size(), 0u);
  // One more than the limit is added, which pushes out id 1 and nothing else.
  for (std::uint32_t id = 1; id <= NotificationLinks::kMaxTracked + 1; ++id)
    links.shown(id, "", "brindlow://d/u" + std::to_string(id));
  EXPECT_EQ(links.size(), NotificationLinks::kMaxTracked);
  EXPECT_EQ(click_link(links, 1), Link("<not ours>"));
  EXPECT_EQ(click_link(links, 2), Link("brindlow://d/u2"));
}

}  // namespace
}  // namespace core
