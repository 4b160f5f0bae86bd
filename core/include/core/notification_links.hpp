#pragma once
// Which link each shown OS notification opens when it is clicked. The notification service numbers the
// notifications; a notification keeps its link until it is clicked, closed or replaced (shown again under
// the same tag), so a click on an older one still opens its own conversation. Notifications without a link
// are tracked too: their click only brings the window forward.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class NotificationLinks {
 public:
  // A service that never reports closing must not make this grow without end; the oldest go first.
  static constexpr std::size_t kMaxTracked = 64;

  // The id to hand the service as "replaces" when a notification with `tag` is still showing; 0 for none.
  std::uint32_t replaces(std::string_view tag) const;

  // The service answered `id` for a notification shown with `tag` (may be empty) and `link`.
  void shown(std::uint32_t id, std::string tag, std::optional<std::string> link);

  struct Click {
    std::optional<std::string> link;
  };
  // The clicked notification's link, forgotten from now on. nullopt for ids that are not ours: the
  // service's click signal reaches every program on the bus.
  std::optional<Click> clicked(std::uint32_t id);

  void closed(std::uint32_t id);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint32_t id;
    std::string tag;
    std::optional<std::string> link;
  };
  std::vector<Entry> entries_;  // oldest first
};

}  // namespace core
