/*
 * Picks one part out of a multipart body by its form name. find_part walks from delimiter to
 * delimiter, reads each part's headers with the help of header_param, and returns the first part
 * whose name matches. A body that breaks off or is malformed before that point gives nullopt, the
 * same as a name that is not there.
 */
#include "server/http/multipart.hpp"

#include <cctype>

#include "server/app/validate.hpp"

namespace brindlow::server {

std::string header_param(std::string_view header, std::string_view key) {
  auto pos = header.find(std::string(key) + "=");
  // A hit counts only at the start or after a space or ';', so a search for "name" skips the one
  // inside "filename=".
  while (pos != std::string_view::npos && pos > 0 && header[pos - 1] != ' ' && header[pos - 1] != ';')
    pos = header.find(std::string(key) + "=", pos + 1);
  if (pos == std::string_view::npos) return {};
  auto v = header.substr(pos + key.size() + 1);
  if (!v.empty() && v.front() == '"') {
    auto end = v.find('"', 1);
    // Without a closing quote the rest of the header is taken.
    return std::string(v.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
  }
  return std::string(v.substr(0, v.find(';')));
}

std::optional<Part> find_part(std::string_view body, const std::string& boundary, std::string_view wanted) {
  std::string delim = "--" + boundary;
  std::size_t pos = body.find(delim);
  while (pos != std::string::npos) {
    pos += delim.size();
    // Two dashes after a delimiter mark the end of the body.
    if (body.compare(pos, 2, "--") == 0) break;
    if (body.compare(pos, 2, "\r\n") != 0) return std::nullopt;
    pos += 2;
    auto head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string::npos) return std::nullopt;
    std::string_view head(body.data() + pos, head_end - pos);
    // The line break before a delimiter belongs to the delimiter, so it is left out of the part's
    // data.
    auto next = body.find("\r\n" + delim, head_end + 4);
    if (next == std::string::npos) return std::nullopt;
    Part p;
    std::size_t line_start = 0;
    while (line_start < head.size()) {
      auto line_end = head.find("\r\n", line_start);
      auto line = head.substr(
          line_start, line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
      auto colon = line.find(':');
      if (colon != std::string_view::npos) {
        std::string key(line.substr(0, colon));
        for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto value = trim(std::string(line.substr(colon + 1)));
        if (key == "content-disposition") {
          p.name = header_param(value, "name");
          p.filename = header_param(value, "filename");
        } else if (key == "content-type") {
          p.content_type = value;
        }
      }
      if (line_end == std::string_view::npos) break;
      line_start = line_end + 2;
    }
    p.data = std::string_view(body.data() + head_end + 4, next - head_end - 4);
    if (p.name == wanted) return p;
    // Skips that line break to land on the delimiter, where the loop expects to start.
    pos = next + 2;
  }
  return std::nullopt;
}

}  // namespace brindlow::server
