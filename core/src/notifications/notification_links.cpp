#include "core/notification_links.hpp"

#include <algorithm>

namespace core {

std::uint32_t NotificationLinks::replaces(std::string_view tag) const {
  if (tag.empty()) return 0;
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.tag == tag; });
  return found == entries_.end() ? 0 : found->id;
}

void NotificationLinks::shown(std::uint32_t id, std::string tag, std::optional<std::string> link) {
  if (id == 0) return;  // the service's "no notification"
  // The same id (a replacement) or the same tag (a replacement the service numbered anew) leaves one entry.
  std::erase_if(entries_, [&](const Entry& e) { return e.id == id || (!tag.empty() && e.tag == tag); });
  if (entries_.size() >= kMaxTracked) entries_.erase(entries_.begin());
  entries_.push_back({id, std::move(tag), std::move(link)});
}

std::optional<NotificationLinks::Click> NotificationLinks::clicked(std::uint32_t id) {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
  if (found == entries_.end()) return std::nullopt;
  Click click{std::move(found->link)};
  entries_.erase(found);
  return click;
}

void NotificationLinks::closed(std::uint32_t id) {
  std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
}

}  // namespace core
