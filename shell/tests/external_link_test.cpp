// What of a link leaves for the system browser: never the server's file token, and in a log line no value.
#include "shell/external_link.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ExternalLink, DropsTheFileTokenOfServerLinksOnly) {
  constexpr std::string_view server = "http://Chat.example.test:8787";
  struct Case {
    std::string_view url;
    std::string_view handed_over;
  };
  const Case cases[] = {
      {"https://chat.example.test:8787/files/k/a.pdf?ft=SECRET",
       "https://chat.example.test:8787/files/k/a.pdf"},
      {"http://CHAT.example.test:8787/files/k?download=1&ft=SECRET&x=2#p",
       "http://CHAT.example.test:8787/files/k?download=1&x=2#p"},
      {"https://chat.example.test:8787/f?%66%74=SECRET&ft=again&ft", "https://chat.example.test:8787/f"},
      {"https://chat.example.test:8787/f?left=ft&aft=1", "https://chat.example.test:8787/f?left=ft&aft=1"},
      {"https://chat.example.test:8787/f#ft=in-fragment", "https://chat.example.test:8787/f#ft=in-fragment"},
      // Another host, or the same host on another port, keeps its own parameters.
      {"https://other.test/f?ft=theirs", "https://other.test/f?ft=theirs"},
      {"https://chat.example.test/f?ft=theirs", "https://chat.example.test/f?ft=theirs"},
      {"mailto:x?ft=1", "mailto:x?ft=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::without_file_token(c.url, server), c.handed_over) << c.url;
  EXPECT_EQ(shell::without_file_token("https://chat.example.test:8787/f?ft=1", ""),
            "https://chat.example.test:8787/f?ft=1");
}

TEST(ExternalLink, LogsNoQueryValueAndNoFragment) {
  EXPECT_EQ(shell::url_for_log("https://h.test/p?a=1&ft=SECRET&flag#frag"), "https://h.test/p?a=*&ft=*&flag");
  EXPECT_EQ(shell::url_for_log("https://h.test/p"), "https://h.test/p");
}

}  // namespace
