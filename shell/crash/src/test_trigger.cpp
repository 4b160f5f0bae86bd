/*
 * Reads the requested crash kind from the environment and hands it to a detached thread, which
 * waits and then dies by signal, abort or uncaught exception. Without the hooks macro the function
 * has an empty body.
 */
#include "test_trigger.hpp"

#if BRINDLOW_TEST_HOOKS
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "shell_crash/panic_hook.hpp"
#endif

namespace shell::crash {

#if BRINDLOW_TEST_HOOKS
void start_test_trigger_if_requested() {
  const char* mode = std::getenv("KESTRUNE_TEST_CRASH");
  if (mode == nullptr || *mode == '\0') return;
  const char* after = std::getenv("KESTRUNE_TEST_CRASH_AFTER_MS");
  const int delay_ms = after != nullptr ? std::atoi(after) : 300;
  // The kind is copied into the thread, because the environment's storage may change during the
  // delay.
  std::thread([kind = std::string(mode), delay_ms] {
    pthread_setname_np(pthread_self(), "test-crash");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    // A kind other than "segv" and "abort" reaches the throw below.
    if (kind == "segv") ::raise(SIGSEGV);
    if (kind == "abort") std::abort();
    // The home path and the TAB show redaction and cleaning in the record the page receives.
    const char* home = std::getenv("HOME");
    throw LocatedError("test crash requested at " + std::string(home != nullptr ? home : "") + "/work\tfile");
  }).detach();
}
#else
void start_test_trigger_if_requested() {}
#endif

}  // namespace shell::crash
