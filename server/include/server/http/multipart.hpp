#pragma once
// Reading multipart/form-data bodies (uploads): one named part at a time, without copying its bytes.
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::server {

struct Part {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string_view data;  // points into the body the part was found in
};

// The value of `key` in a header such as `form-data; name="file"` or `multipart/form-data; boundary=x`.
std::string header_param(std::string_view header, std::string_view key);
// The first part named `wanted`, or none when the body is malformed or has no such part.
std::optional<Part> find_part(std::string_view body, const std::string& boundary, std::string_view wanted);

}  // namespace brindlow::server
