#include <glib.h>

#include <atomic>
#include <thread>

#include "shell/platform/main_loop.hpp"

namespace shell::platform {
namespace {

std::atomic<std::thread::id> main_thread_id{};

}  // namespace

void mark_main_thread() {
  main_thread_id.store(std::this_thread::get_id());
}

bool on_main_thread() {
  return main_thread_id.load() == std::this_thread::get_id();
}

void post_to_main_loop(std::function<void()> task) {
  // Always queued on the default context, never invoked in place: g_main_context_invoke would run the task
  // on the calling thread whenever no thread owns the context (start-up, shutdown).
  auto* owned = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace shell::platform
