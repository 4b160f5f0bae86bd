/*
 * Fixes the rules for what may leave or enter the app through URLs and downloads. One check
 * recognises the app's own pages, a second decides which links may be opened outside, and a third
 * which sources may be downloaded from. Download names are first cleaned and shortened, then
 * numbered until one is free. The name chooser gets its existence test as a function, so no real
 * files are involved.
 */
#include "core/external.hpp"

#include <gtest/gtest.h>

#include <set>

namespace core {
namespace {

TEST(IsAppUrl, InternalOriginAboutBlankAndDevOrigin) {
  const std::optional<std::string_view> dev = "http://localhost:5183";
  const std::pair<std::string_view, bool> cases[] = {
      {"about:blank", true},
      {"", false},
      {"kestrune://localhost/index.html", true},
      {"KESTRUNE://LOCALHOST", true},
      {"HTTPS://KESTRUNE.LOCALHOST/index.html", true},
      {"http://kestrune.localhost?x", true},
      {"kestrune://localhost:1/", false},
      {"kestrune://user@localhost/", false},
      {"https://user@example.com/", false},
      {"https://example.test/x", false},
      {"kestrune://localhost/a\tb", false},
      {"kestrune://localhost/a\xC2\x85", false},  // NEXT LINE
      {"kestrune://localhost/\xE2\x80\x83", false},
      {"http://localhost:5183/x", true},
      {"HTTP://LocalHost:5183#x", true},
      {"http://localhost:5184/", false},
      {"https://localhost:5183/", false},
      {"about:blank#x", false},
      {"kestrune:localhost", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(is_app_url(url, dev), expected) << url;
}

TEST(IsAppUrl, MalformedDevOriginsNeverMatch) {
  // A development origin has to be a bare http origin. A trailing slash, user part, query or space
  // makes it unusable, and it then matches nothing instead of being repaired.
  for (std::string_view dev : {"http://localhost:5183/", "https://localhost:5183", "http://a@localhost:5183",
                               "http://localhost:5183?", "http://local host:5183", ""})
    EXPECT_FALSE(is_app_url("http://localhost:5183/", dev)) << dev;
  EXPECT_FALSE(is_app_url("http://localhost:5183/", std::nullopt));
}

TEST(ExternalUrl, OnlyHttpsWithHostAndMailtoWithRecipient) {
  const std::pair<std::string, bool> cases[] = {
      {"https://example.test/x", true},
      {"HTTPS://example.test", true},
      {"mailto:x", true},
      {"MailTo:a@b.test?subject=x", true},
      {"http://example.test", false},
      {"mailto:", false},
      {"mailto:?subject=x", false},
      {"https://", false},
      {"https:///path", false},
      {"https:example.test", false},
      {"https://user@example.test/", false},
      {"https://example.test/a b", false},
      {"https://example.test/a\tb", false},
      {"https://example.test/\xE3\x80\x80", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
      {"https://e.test/" + std::string(2048 - 15, 'x'), true},
      {"https://e.test/" + std::string(2048 - 14, 'x'), false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(is_allowed_external_url(url), expected) << url;
}

TEST(DownloadSource, BlobOfTheAppOrUnderTheServerOrigin) {
  const std::optional<std::string_view> server = "https://chat.example.test";
  // A blob is judged by the origin inside it. Server URLs need a slash right after the origin,
  // which is why both the bare origin and the longer host chat.example.test.evil.test are refused.
  const std::pair<std::string_view, bool> cases[] = {
      {"blob:kestrune://localhost/0f3a", true},
      {"blob:https://evil.test/0f3a", false},
      {"https://chat.example.test/api/files/1", true},
      {"https://chat.example.test", false},
      {"https://chat.example.test.evil.test/x", false},
      {"https://chat.example.test/a\tb", false},
      {"https://other.test/x", false},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(is_allowed_download_source(url, server), expected) << url;
  // Without a valid server configuration only app blobs pass.
  EXPECT_FALSE(is_allowed_download_source("https://chat.example.test/x", std::nullopt));
  // App blobs do not depend on the server setting.
  EXPECT_TRUE(is_allowed_download_source("blob:kestrune://localhost/1", std::nullopt));
}

TEST(SanitizeDownloadName, CleansTrimsShortensAndGuardsDeviceNames) {
  // 200 characters in all. The limit is 120, so the five of .json are kept and the stem is cut to
  // 115.
  const std::string long_json = std::string(195, 'n') + ".json";
  // Device names are matched on the whole stem in any case, so con and CON.txt get an underscore
  // while CONSOLE.txt does not. Characters that file names cannot hold are removed, and a name
  // with nothing left becomes download. In the last case the cut at 120 ends on the dot, and
  // trimming it leaves 119.
  const std::pair<std::string, std::string> cases[] = {
      {"CON.txt", "_CON.txt"},
      {"con", "_con"},
      {"lpt9.log", "_lpt9.log"},
      {"COM0.txt", "COM0.txt"},
      {"CONSOLE.txt", "CONSOLE.txt"},
      {"  report.pdf.  ", "report.pdf"},
      {"<>:\"|?*", "download"},
      {"...", "download"},
      {"", "download"},
      {"a\x01"
       "b\xE2\x80\x8B"
       "c\xE2\x80\xAE.txt",
       "abc.txt"},
      {"my file (final).txt", "my file (final).txt"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},
      {long_json, std::string(115, 'n') + ".json"},
      // An extension over 16 characters is not kept: the whole name is cut.
      {std::string(150, 'a') + "." + std::string(17, 'e'), std::string(120, 'a')},
      // Cutting can leave a trailing dot or space, which is trimmed again.
      {std::string(119, 'a') + ". " + std::string(40, 'b'), std::string(119, 'a')},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_download_name(input), expected) << input;

  // Limits count characters, not bytes.
  std::string accented;
  // Each of these letters is two bytes long, so a limit counted in bytes would cut much earlier.
  for (int i = 0; i < 125; ++i) accented += "\xC3\xA9";
  // The extension takes 4 of the 120 characters, which leaves 116 letters or 232 bytes.
  EXPECT_EQ(sanitize_download_name(accented + ".pdf"), accented.substr(0, 116 * 2) + ".pdf");
}

TEST(ChooseDownloadName, NumbersTakenNamesAndUsesTheLastComponent) {
  std::set<std::string> taken = {"a.txt", "a (1).txt", "notes"};
  const auto exists = [&](const std::string& name) { return taken.contains(name); };
  EXPECT_EQ(choose_download_name("/tmp/x/b.txt", exists), "b.txt");
  // Both slash kinds separate components. a.txt and a (1).txt are taken, so the number goes up to
  // 2.
  EXPECT_EQ(choose_download_name("C:\\Users\\x\\a.txt", exists), "a (2).txt");
  EXPECT_EQ(choose_download_name("notes", exists), "notes (1)");
  // Nothing follows the last slash, so the fallback name is used.
  EXPECT_EQ(choose_download_name("dir/", exists), "download");
  // The number goes before the last extension only, so .tar stays part of the stem.
  EXPECT_EQ(choose_download_name("x.tar.gz", [](const std::string& n) { return n == "x.tar.gz"; }),
            "x.tar (1).gz");
  // Numbering stops at 999 and that name is returned even though it is reported as taken, which
  // keeps the search finite.
  EXPECT_EQ(choose_download_name("full.bin", [](const std::string&) { return true; }), "full (999).bin");
}

}  // namespace
}  // namespace core
