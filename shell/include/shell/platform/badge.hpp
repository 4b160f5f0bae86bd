#pragma once
// The unread badge on the launcher or taskbar entry.
#include <cstdint>
#include <memory>

namespace shell::platform {

class Badge {
 public:
  virtual ~Badge() = default;
  // 0 clears the badge.
  virtual void set_count(std::uint32_t count) = 0;
};

std::unique_ptr<Badge> make_badge();

}  // namespace shell::platform
