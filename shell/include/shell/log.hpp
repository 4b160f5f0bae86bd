#pragma once
#include <string_view>

namespace shell {

// One diagnostic line on standard error, prefixed "[kestrune] ". The line goes out in a single write so that
// lines from different threads never interleave. Callers never pass a secret or a token in full.
void log_line(std::string_view message);

}  // namespace shell
