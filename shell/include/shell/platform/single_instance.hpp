#pragma once
// One running instance per user: the first start owns the instance; later starts hand their arguments to
// it and end.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell::platform {

using Arguments = std::vector<std::string>;

class InstanceOwner {
 public:
  virtual ~InstanceOwner() = default;
};

struct InstanceClaim {
  // Set when this process is the running instance; it keeps the claim for as long as it lives.
  std::unique_ptr<InstanceOwner> owner;
  // Set when another instance runs and took our arguments.
  bool handed_over = false;
  // Set when another instance holds the claim but did not take our arguments in time: this process must
  // end rather than run as a second instance.
  bool refused = false;
};

// `on_arguments` receives each later start's arguments on the main thread.
std::expected<InstanceClaim, std::string> claim_instance(const Arguments& own_arguments,
                                                         std::function<void(Arguments)> on_arguments);

}  // namespace shell::platform
