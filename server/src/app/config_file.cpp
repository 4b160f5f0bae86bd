/*
 * Turns configuration text into the words a command line would hold, so "port = 80" becomes
 * "--port" and "80". The file is read whole, then taken line by line in order; the first bad line
 * ends the work with an error naming the source and line, and no words are returned.
 */
#include "server/app/config_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace brindlow::server {
namespace {

// Strips "\r" as well, so files with Windows line endings give the same words.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A leading dash is refused, otherwise "--port" in a file would become "----port".
bool is_option_name(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> config_words(std::string_view text,
                                                                  std::string_view source) {
  std::vector<std::string> words;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A "#" counts only at the start of a line: "port = 80 # web" keeps "80 # web" as its value.
    if (line.empty() || line.front() == '#') continue;

    auto where = [&] { return std::string(source) + ":" + std::to_string(line_number) + ": "; };
    // Only the first "=" splits, so "a = b=c" gives the value "b=c". With none, the whole line is
    // the name and yields a single word, while "port =" is an error.
    const auto equals = line.find('=');
    const std::string_view name = trimmed(line.substr(0, equals));
    if (!is_option_name(name))
      return std::unexpected(where() + "expected an option name (as on the command line, without \"--\")");
    // A file that names another file would make the order of overrides hard to follow.
    if (name == "config")
      return std::unexpected(where() + "config cannot be set inside a configuration file");
    words.push_back("--" + std::string(name));
    if (equals != std::string_view::npos) {
      const std::string_view value = trimmed(line.substr(equals + 1));
      if (value.empty()) return std::unexpected(where() + std::string(name) + " has an empty value");
      words.emplace_back(value);
    }
  }
  return words;
}

std::expected<std::vector<std::string>, std::string> read_config_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(path + ": cannot read (" + std::strerror(errno) + ")");
  std::ostringstream text;
  text << in.rdbuf();
  return config_words(text.str(), path);
}

}  // namespace brindlow::server
