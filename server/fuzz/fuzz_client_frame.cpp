// Any bytes a realtime client can send: applying them never throws, never crashes, and only ever adds a
// conversation the viewer may see, within the bound.
#include <cstdlib>
#include <string_view>

#include "server/transport/client_frames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::set<std::string> subscriptions{"c_existing"};
  auto may_view = [](const std::string& id) { return id.size() % 2 == 0; };
  try {
    auto outcome = brindlow::server::apply_client_frame(text, subscriptions, may_view);
    bool grew = subscriptions.size() == 2;
    if ((outcome == brindlow::server::ClientFrameOutcome::Subscribed) != grew) std::abort();
    for (const auto& id : subscriptions)
      if (id != "c_existing" && (!may_view(id) || id.size() > brindlow::server::kMaxConversationIdLength))
        std::abort();
  } catch (...) {
    std::abort();
  }
  return 0;
}
