#pragma once
// The configuration file that --config names (the packaged server reads /etc/brindlow/server.conf).
// Every command-line option can be written there: one per line, its long name without the leading "--",
// then "= value" for an option that takes one ("listen = 127.0.0.1:8787"), or the bare name for a switch
// ("demo"). Lines whose first non-blank character is '#' are comments; blank lines are skipped.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::server {

// The file's options as command-line words ("--listen", "127.0.0.1:8787", "--demo"), in file order, or
// "SOURCE:LINE: problem". SOURCE only names the file in that message.
std::expected<std::vector<std::string>, std::string> config_words(std::string_view text,
                                                                  std::string_view source);

// Reads PATH and answers config_words of its text, or "PATH: cannot read (reason)".
std::expected<std::vector<std::string>, std::string> read_config_file(const std::string& path);

}  // namespace brindlow::server
