// Upload bodies: the first line is the boundary, the rest the body. Finding a part never crashes and a
// found part's bytes always lie inside the body.
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/http/multipart.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  std::string header(input.substr(0, newline));
  auto body = input.substr(newline + 1);
  auto boundary = brindlow::server::header_param(header, "boundary");
  if (boundary.empty()) boundary = header;
  auto part = brindlow::server::find_part(body, boundary, "file");
  if (part && !part->data.empty() &&
      (part->data.data() < body.data() || part->data.data() + part->data.size() > body.data() + body.size()))
    std::abort();
  return 0;
}
