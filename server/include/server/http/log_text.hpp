#pragma once
// Values from outside (addresses, error texts that may quote input) written into the server log.
#include <string>
#include <string_view>

namespace brindlow::server {

// One log line's worth of text: control characters, backslashes, bytes that are not UTF-8 and the marks
// that reorder text are written as \xNN or \u{NNNN}, so a value can neither start a forged line nor
// disguise the line it is on.
std::string log_safe(std::string_view value);

}  // namespace brindlow::server
