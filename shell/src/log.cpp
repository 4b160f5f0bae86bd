/*
 * Writes one prefixed line to stderr, resuming after short writes and interrupts and giving up
 * silently on other failures.
 */
#include "shell/log.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace shell {

void log_line(std::string_view message) {
  std::string line;
  // Twelve is the 11-character prefix plus the newline.
  line.reserve(message.size() + 12);
  line.append("[kestrune] ").append(message).push_back('\n');
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace shell
