#pragma once
#include <functional>

namespace shell::platform {

// Records the calling thread as the main (UI) thread: the one that builds the window and runs the loop.
// App::run calls it first, before any other thread exists.
void mark_main_thread();

// True only on the thread recorded by mark_main_thread. Owning the loop's context is no test: before the
// loop starts and after it ends nobody owns it.
bool on_main_thread();

// Queues `task` to run on the main thread's loop. Callable from any thread, the main thread included; the
// task never runs inside this call, so a worker or listener thread never runs window, tray or webview code.
void post_to_main_loop(std::function<void()> task);

}  // namespace shell::platform
