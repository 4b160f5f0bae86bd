#pragma once
#include <functional>

namespace shell::platform {

// Runs `task` on the main (UI) thread's loop. Callable from any thread; the main thread is where every
// window, tray and webview call happens.
void post_to_main_loop(std::function<void()> task);

}  // namespace shell::platform
