#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::server::fetch {

// The image types the proxy passes on, recognised by their first bytes (never by the sender's header).
std::optional<std::string> sniff_image_type(std::string_view bytes);

struct PagePreview {
  std::string title;
  std::string description;
  std::string site_name;
  std::string image;  // absolute https URL, or empty
};

// Reads the title, description, site name and image of a page from its head (Open Graph first, then
// the plain title and description). Texts are entity-decoded, stripped of control and bidirectional
// characters, whitespace-collapsed and cut (title 150, description 300, site name 60 code points).
PagePreview parse_page_head(std::string_view html, std::string_view page_url);

// Whitespace runs to one space, control and bidirectional-override characters removed, trimmed, cut to
// `max_code_points`. Invalid UTF-8 is dropped.
std::string clean_text(std::string_view text, std::size_t max_code_points);

}  // namespace brindlow::server::fetch
