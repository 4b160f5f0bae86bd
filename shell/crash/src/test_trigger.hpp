#pragma once
// Crashing on purpose, for the end-to-end crash suite. Only builds with BRINDLOW_TEST_HOOKS have it; in a
// release build this is an empty function and the switch is ignored.

namespace shell::crash {

// KESTRUNE_TEST_CRASH = "panic" (an uncaught exception), "segv" or "abort": a thread named "test-crash"
// does that after KESTRUNE_TEST_CRASH_AFTER_MS (default 300) milliseconds.
void start_test_trigger_if_requested();

}  // namespace shell::crash
