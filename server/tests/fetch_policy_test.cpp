// The fetchers' address rules and page reading, as pure functions: nothing here opens a connection.
#include <gtest/gtest.h>

#include <chrono>

#include "server/fetch/address_policy.hpp"
#include "server/fetch/fetcher.hpp"
#include "server/fetch/page_preview.hpp"

using namespace brindlow::server::fetch;

// Checks how hosts, URLs and fetched bytes are judged, using plain function calls. A host literal
// is parsed into an address, the address is classed as public or not, and a connection is then
// decided from the address, the port and the development allow-list. The URL tests cover which
// schemes and hosts are accepted and which hosts need a name lookup. The remaining tests feed raw
// bytes to the image sniffer and HTML to the head parser, including pages built to be slow, and
// end with the text cleaning on its own.
TEST(AddressPolicy, RefusesEveryNonPublicRangeInEveryLiteralForm) {
  struct Case {
    const char* host;
    bool is_public;
  };
  const Case cases[] = {
      // loopback, in the forms a resolver also accepts
      {"127.0.0.1", false},
      {"127.255.255.254", false},
      {"2130706433", false},  // decimal 127.0.0.1
      {"0177.0.0.1", false},  // octal first part
      {"0x7f.0.0.1", false},  // hexadecimal first part
      {"0x7f000001", false},
      {"127.1", false},  // short form
      {"::1", false},
      {"[::1]", false},
      {"::ffff:127.0.0.1", false},  // IPv4-mapped
      {"::ffff:7f00:1", false},
      {"::127.0.0.1", false},  // IPv4-compatible
      {"0.0.0.0", false},
      {"0", false},
      {"::", false},
      // private and shared
      {"10.1.2.3", false},
      {"012.1.2.3", false},  // octal 10.1.2.3
      {"172.16.0.1", false},
      {"172.31.255.255", false},
      {"192.168.1.1", false},
      {"3232235777", false},  // decimal 192.168.1.1
      {"100.64.0.1", false},
      {"fd00::1", false},
      {"fc12:3456::1", false},
      {"::ffff:10.0.0.1", false},
      {"64:ff9b::a00:1", false},  // NAT64 of 10.0.0.1
      {"2002:a00:1::", false},    // 6to4 of 10.0.0.1
      // link-local, multicast, reserved, documentation
      {"169.254.169.254", false},
      {"fe80::1", false},
      {"fe80::1%eth0", false},
      {"224.0.0.1", false},
      {"239.255.255.250", false},
      {"ff02::1", false},
      {"240.0.0.1", false},
      {"255.255.255.255", false},
      {"192.0.2.1", false},
      {"198.18.0.1", false},
      {"2001:db8::1", false},
      {"2001::1", false},  // Teredo
      {"fec0::1", false},
      {"100::1", false},
      // public
      {"8.8.8.8", true},
      {"93.184.216.34", true},
      {"172.32.0.1", true},   // just past the private block
      {"100.128.0.1", true},  // just past carrier-grade NAT
      {"2606:4700:4700::1111", true},
      {"::ffff:8.8.8.8", true},
      {"2002:808:808::1", true},  // 6to4 of a public address
  };
  for (const auto& c : cases) {
    auto address = parse_ip_literal(c.host);
    // Stops the whole test at the first literal that fails to parse, because the next line
    // dereferences the optional. A wrong classification only records a failure, so the rest of the
    // table still runs.
    ASSERT_TRUE(address.has_value()) << c.host;
    EXPECT_EQ(is_public_address(*address), c.is_public) << c.host;
  }
}

TEST(AddressPolicy, HostNamesAndMalformedLiteralsAreNotAddresses) {
  // Each entry breaks one rule of the numeric forms accepted above: 4294967296 is 2^32, one more
  // than an IPv4 address can hold, and 09 starts as octal but 9 is no octal digit. An empty result
  // means "not a literal", which covers ordinary names and bad numbers alike.
  for (const char* text : {"example.com", "localhost", "1.2.3.4.5", "256.1.1.1", "1.2.3.256", "0x", "1..2",
                           "::g", "", "4294967296", "09.1.1.1"})
    EXPECT_FALSE(parse_ip_literal(text).has_value()) << text;
}

TEST(AddressPolicy, PortsAndTheDevelopmentAllowList) {
  auto public_v4 = *parse_ip_literal("8.8.8.8");
  auto loopback = *parse_ip_literal("127.0.0.1");
  EXPECT_TRUE(connection_allowed(public_v4, 443, {}));
  EXPECT_TRUE(connection_allowed(public_v4, 80, {}));
  EXPECT_FALSE(connection_allowed(public_v4, 8080, {}));
  EXPECT_FALSE(connection_allowed(public_v4, 22, {}));
  // Port 80 is open for the public address above, so this refusal comes from the address alone.
  EXPECT_FALSE(connection_allowed(loopback, 80, {}));

  auto allowed = parse_allowed_endpoint("127.0.0.1:4100");
  ASSERT_TRUE(allowed);
  EXPECT_TRUE(connection_allowed(loopback, 4100, {*allowed}));
  EXPECT_FALSE(connection_allowed(loopback, 4101, {*allowed}));  // another port of the same machine
  EXPECT_FALSE(connection_allowed(*parse_ip_literal("::1"), 4100, {*allowed}));
  // IPv6 needs its brackets here, since in "::1:80" the port could not be told from a last address
  // group.
  EXPECT_TRUE(parse_allowed_endpoint("[::1]:4100"));
  // The allow-list only ever names this machine.
  for (const char* bad : {"10.0.0.1:80", "8.8.8.8:443", "example.com:80", "127.0.0.1", "127.0.0.1:0",
                          "127.0.0.1:70000", "::1:80", "localhost:80"})
    EXPECT_FALSE(parse_allowed_endpoint(bad)) << bad;
}

TEST(FetchableUrl, OnlyPlainHttpAndHttps) {
  // A query, a fragment and a missing path are all accepted, and the scheme is compared without
  // regard to case.
  EXPECT_TRUE(is_fetchable_url("https://example.com/a?b#c"));
  EXPECT_TRUE(is_fetchable_url("HTTP://example.com"));
  for (const char* bad :
       {"ftp://example.com/", "file:///etc/passwd", "gopher://x/", "https://user@example.com/",
        "https://a b.com/", "https://", "javascript:alert(1)", "//example.com/"})
    EXPECT_FALSE(is_fetchable_url(bad)) << bad;
  // The prefix has 20 characters, so this URL has 2068. The case shows that such a length is
  // refused, not where the exact limit lies.
  EXPECT_FALSE(is_fetchable_url("https://example.com/" + std::string(2048, 'a')));
}

TEST(FetchableUrl, DevelopmentServersLookUpNoNames) {
  // Literals in any accepted form, bare decimal included, and localhost in any case are settled
  // without a resolver.
  for (const char* literal :
       {"http://127.0.0.1:8080/x", "http://[::1]:80/", "http://LOCALHOST:9/", "http://2130706433/"})
    EXPECT_FALSE(needs_name_lookup(literal)) << literal;
  // The whole host has to match: a name that merely begins with localhost or with a dotted address
  // is still a name and has to be resolved.
  for (const char* name :
       {"https://example.com/", "http://localhost.example.com/", "http://127.0.0.1.nip.io/"})
    EXPECT_TRUE(needs_name_lookup(name)) << name;
  // User info and port are dropped and case is folded, so hosts can be compared as plain text.
  // IPv6 brackets are removed as well.
  EXPECT_EQ(url_host("https://User.Example.COM:443/a?b"), "user.example.com");
  EXPECT_EQ(url_host("http://[::1]:8080"), "::1");
}

TEST(ImageSniffing, TrustsTheBytesNotTheName) {
  // Eight signature bytes and four of filler make 12. The length is passed explicitly, as it must
  // be for any sample with a NUL inside.
  EXPECT_EQ(sniff_image_type(std::string("\x89PNG\r\n\x1a\n....", 12)), "image/png");
  EXPECT_EQ(sniff_image_type("\xFF\xD8\xFF\xE0"), "image/jpeg");
  EXPECT_EQ(sniff_image_type("GIF89a..."), "image/gif");
  EXPECT_EQ(sniff_image_type("RIFF\x10\0\0\0WEBPVP8 "), std::nullopt);  // the NUL cuts the literal short
  // RIFF is a container shared with other formats, so the WEBP tag at offset 8 decides. The four
  // size bytes before it include NULs, hence the explicit length of 16.
  EXPECT_EQ(sniff_image_type(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp");
  for (const char* not_image : {"<svg xmlns='http://www.w3.org/2000/svg'>", "<html>", "BM6", "", "GIF8"})
    EXPECT_EQ(sniff_image_type(not_image), std::nullopt) << not_image;
}

TEST(PageHead, PrefersOpenGraphAndCleansText) {
  // Each tag tests one rule: og:title beats the title element, a right-to-left override and a
  // control byte vanish, runs of white space become one space, entities are decoded, and tag and
  // attribute names match in any case. The og:description in the body must not replace the one
  // from the head.
  const char* html =
      "<!doctype html><html><head><title>Plain &amp; title</title>"
      "<meta property=\"og:title\" content=\"Open\xE2\x80\xAE  Graph\n\ttitle\">"
      "<meta name=description content='A &lt;b&gt; description &#x41;'>"
      "<META PROPERTY='og:site_name' CONTENT='Site\x01Name'>"
      "<meta property='og:image' content='/img/card.png'>"
      "</head><body><meta property='og:description' content='from the body'></body>";
  auto head = parse_page_head(html, "https://news.example.com/story");
  EXPECT_EQ(head.title, "Open Graph title");
  EXPECT_EQ(head.description, "A <b> description A");
  EXPECT_EQ(head.site_name, "SiteName");
  EXPECT_EQ(head.image, "https://news.example.com/img/card.png");

  // Covers a page without a head element, with unquoted attribute values and white space around
  // the title.
  auto plain = parse_page_head(
      "<title>\n  Only a title </title><meta property=og:image content=http://x.com/a.png>", "http://x.com/");
  EXPECT_EQ(plain.title, "Only a title");
  EXPECT_EQ(plain.image, "");  // only https images are offered
}

TEST(PageHead, SkipsScriptsAndCommentsAndKeepsTheFirstTitle) {
  // If the script's string were read as markup, its og:title would win over "First". The stray "<"
  // inside the style must not swallow the title that follows it.
  auto head = parse_page_head(
      "<head><!-- <title>commented</title> --><script>var t = '<meta property=og:title content=script>';"
      "</script><style>a<b{}</style><title>First</title><title>Second</title>"
      "<meta name=description content=after>",
      "https://x.com/");
  EXPECT_EQ(head.title, "First");
  EXPECT_EQ(head.description, "after");
}

// Pages built to make a scanner go back over what it read: each must cost one pass over the megabyte.
// The bound is many times what a linear scan needs even in a sanitizer build; a quadratic one takes minutes.
TEST(PageHead, HostileHeadsCostOnePass) {
  // Most patterns leave a tag, quote, comment or element open, so a scanner that looks ahead for
  // the end at every opening would reach the end of the page each time.
  const char* patterns[] = {"<meta ", "<title",  "<title>", "<meta content='",
                            "<!--",   "<script", "<",       "<meta>"};
  for (const char* pattern : patterns) {
    std::string page;
    while (page.size() < 1024 * 1024) page += pattern;
    // Puts a closing title tag at the far end, so that a search for one succeeds only after
    // crossing the whole page.
    page += "<title>late</title>";
    // The steady clock is used because a change of the system time cannot shorten or stretch the
    // measured span.
    auto started = std::chrono::steady_clock::now();
    auto head = parse_page_head(page, "https://x.com/");
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(5)) << pattern;
    // The pages are pure ASCII, so bytes and code points are the same here and the size can be
    // compared with 150 directly.
    EXPECT_LE(head.title.size(), 150u) << pattern;
  }
}

TEST(PageHead, CutsByCodePointsAndDropsBrokenUtf8) {
  std::string long_title;
  // Each character takes three bytes, so 200 of them make 600 bytes. A cut at 150 code points
  // leaves 450, while a cut at 150 bytes would leave only 50 characters.
  for (int i = 0; i < 200; ++i) long_title += "\xEA\xB0\x80";  // 가
  EXPECT_EQ(clean_text(long_title, 150).size(), 150u * 3);
  // C3 lacks its continuation byte and is dropped, but the "(" after it stays. The isolate U+2066
  // vanishes and the line break U+0085 turns into a space. The literal is split because "c" and
  // "d" are hex digits and would otherwise join the escapes before them.
  EXPECT_EQ(clean_text("a\xC3(b\xE2\x81\xA6"
                       "c\xC2\x85"
                       "d",
                       50),
            "a(bc d");
  EXPECT_EQ(clean_text("   ", 10), "");
}
