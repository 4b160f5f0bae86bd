/*
 * Checks how a server address is normalised or refused, how the shell's JSON payload is built from
 * the result, and how locale variables become language tags. The address tests run tables of
 * inputs through one resolver and compare either all derived fields or the exact error kind. The
 * payload test feeds resolver results straight on, both a success and a failure.
 */
#include "core/config.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

struct OriginCase {
  std::string_view input;
  std::string_view origin;  // empty when an error is expected
  std::string_view ws_base;
  // Rows of the accepting test leave this at its default and never read it.
  ConfigError error = ConfigError::Missing;
};

TEST(ResolveServerConfig, AcceptsOriginsAndNormalisesThem) {
  // The rows show that scheme and host are lower-cased, that port 443 for https and 80 for http
  // are dropped while other ports stay, and that one trailing slash and surrounding spaces are
  // removed. A plus sign before the port is accepted and disappears. Plain http appears only with
  // loopback hosts and turns into ws instead of wss.
  const OriginCase cases[] = {
      {"HTTPS://Chat.Example.Test", "https://chat.example.test", "wss://chat.example.test/events"},
      {"https://example.test:443/", "https://example.test", "wss://example.test/events"},
      {"https://example.test:8443", "https://example.test:8443", "wss://example.test:8443/events"},
      {"https://example.test:+8443", "https://example.test:8443", "wss://example.test:8443/events"},
      {"http://localhost:5183", "http://localhost:5183", "ws://localhost:5183/events"},
      {"http://LOCALHOST:80", "http://localhost", "ws://localhost/events"},
      {"http://[::1]:8080", "http://[::1]:8080", "ws://[::1]:8080/events"},
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787", "ws://127.0.0.1:8787/events"},
      {"  https://example.test  ", "https://example.test", "wss://example.test/events"},
  };
  for (const auto& c : cases) {
    const auto config = resolve_server_config(c.input);
    // ASSERT ends the test at the first refused row, because the lines below read fields that
    // exist only on success.
    ASSERT_TRUE(config) << c.input << " -> " << to_string(config.error());
    EXPECT_EQ(config->server_origin, c.origin) << c.input;
    EXPECT_EQ(config->api_base, std::string(c.origin) + "/api") << c.input;
    EXPECT_EQ(config->ws_base, c.ws_base) << c.input;
    // The account is built from the normalised origin, so an address written with ":443/" and one
    // without share the same session entry.
    EXPECT_EQ(config->account, "session@" + std::string(c.origin)) << c.input;
  }
}

TEST(ResolveServerConfig, RejectsEachKindOfBadOrigin) {
  // Some rows settle which error applies. "/?x=1" is HasQuery because a single slash is not
  // counted as a path, while "//" is HasPath. 65536 is one above the highest port, and the
  // twenty-digit port exceeds even 64 bits, so it must fail instead of wrapping to a valid number.
  // "httpsx" shows that the scheme is matched whole.
  const OriginCase cases[] = {
      {"http://example.test", "", "", ConfigError::Insecure},
      {"https://example.test/api", "", "", ConfigError::HasPath},
      {"https://example.test//", "", "", ConfigError::HasPath},
      {"https://example.test/?x=1", "", "", ConfigError::HasQuery},
      {"https://example.test?x=1", "", "", ConfigError::HasQuery},
      {"https://example.test#top", "", "", ConfigError::HasFragment},
      {"https://example.test/#top", "", "", ConfigError::HasFragment},
      {"https://user:pw@example.test", "", "", ConfigError::HasUserinfo},
      {"https://example.test:0", "", "", ConfigError::BadPort},
      {"https://example.test:", "", "", ConfigError::BadPort},
      {"https://example.test:65536", "", "", ConfigError::BadPort},
      {"https://example.test:+", "", "", ConfigError::BadPort},
      {"https://example.test:-1", "", "", ConfigError::BadPort},
      {"https://example.test:99999999999999999999", "", "", ConfigError::BadPort},
      {"https://-bad.test", "", "", ConfigError::BadHost},
      {"https://a..b", "", "", ConfigError::BadHost},
      {"https://example.test.", "", "", ConfigError::BadHost},
      {"https://", "", "", ConfigError::BadHost},
      {"https://[]:443", "", "", ConfigError::BadHost},
      {"https://[::1]x", "", "", ConfigError::BadHost},
      {"https://[::1", "", "", ConfigError::BadHost},
      {"https://[g::1]", "", "", ConfigError::BadHost},
      {"https://ex ample.test", "", "", ConfigError::BadHost},
      {"ftp://example.test", "", "", ConfigError::BadScheme},
      {"example.test", "", "", ConfigError::BadScheme},
      {"httpsx://example.test", "", "", ConfigError::BadScheme},
  };
  for (const auto& c : cases) {
    const auto config = resolve_server_config(c.input);
    ASSERT_FALSE(config) << c.input;
    // The kind is compared, not just the failure, so a row refused for the wrong reason is caught
    // too.
    EXPECT_EQ(config.error(), c.error) << c.input << " gave " << to_string(config.error());
  }
}

TEST(ResolveServerConfig, FallsBackToTheBuiltInDefault) {
  EXPECT_EQ(resolve_server_config(std::nullopt)->server_origin, kDefaultServerOrigin);
  // Blank input and bytes that are not valid text are treated as if no address had been given.
  EXPECT_EQ(resolve_server_config("   ")->server_origin, kDefaultServerOrigin);
  EXPECT_EQ(resolve_server_config("\xFF")->server_origin, kDefaultServerOrigin);  // not valid text
  // The second argument replaces the built-in default: nullopt means there is none and gives
  // Missing, while a blank one gives Empty.
  EXPECT_EQ(resolve_server_config(std::nullopt, std::nullopt).error(), ConfigError::Missing);
  EXPECT_EQ(resolve_server_config(std::nullopt, " ").error(), ConfigError::Empty);
}

TEST(ResolveServerConfig, HostHelpers) {
  EXPECT_TRUE(is_loopback_host("LocalHost"));
  EXPECT_TRUE(is_loopback_host("[::1]"));
  EXPECT_FALSE(is_loopback_host("127.0.0.2"));
  // DNS allows at most 63 characters in a label, so 63 and 64 sit on either side of the limit. The
  // 254-character name breaks both that limit and the 253 allowed for a whole name.
  EXPECT_TRUE(is_valid_dns_host(std::string(63, 'a') + ".test"));
  EXPECT_FALSE(is_valid_dns_host(std::string(64, 'a') + ".test"));
  EXPECT_FALSE(is_valid_dns_host(std::string(254, 'a')));
  EXPECT_FALSE(is_valid_dns_host("bad-.test"));
}

TEST(ShellConfigPayload, KeepsMemberOrderOrReportsTheKind) {
  const auto payload = shell_config_payload(resolve_server_config("https://example.test"), "0.1.33", "linux",
                                            {"en-US", "ko-KR"});
  ASSERT_TRUE(payload);
  // The dump is compared as text, so member order counts as well as content. The adjacent raw
  // literals join into a single string.
  EXPECT_EQ(payload->dump(), R"({"serverOrigin":"https://example.test","apiBase":"https://example.test/api",)"
                             R"("wsBase":"wss://example.test/events","version":"0.1.33","platform":"linux",)"
                             R"("updatesEnabled":true,"systemLocales":["en-US","ko-KR"]})");
  // The error names only the kind and does not repeat the address.
  EXPECT_EQ(shell_config_payload(resolve_server_config("http://example.test"), "0.1.33", "linux", {}).error(),
            "config: Insecure");
}

TEST(SystemLocales, PosixVariablesBecomeBcp47TagsInPreferenceOrder) {
  // The first entry is a colon-separated list and contributes all its tags. Of the later entries
  // only the first non-empty one is used, so fr_FR appears and en_US does not.
  EXPECT_EQ(system_locales_from_env({"de:pt_BR", "", "fr_FR.UTF-8", "en_US.UTF-8"}),
            (std::vector<std::string>{"de", "pt-BR", "fr-FR"}));
  // Both the encoding and the "@latin" modifier are dropped.
  EXPECT_EQ(system_locales_from_env({std::nullopt, std::nullopt, std::nullopt, "sr_RS.UTF-8@latin"}),
            (std::vector<std::string>{"sr-RS"}));
  // "C.UTF-8" comes first and yields no tag, yet it still hides the en_US behind it, so the list
  // is empty.
  EXPECT_EQ(system_locales_from_env({std::nullopt, "C.UTF-8", std::nullopt, "en_US"}),
            std::vector<std::string>{});
  EXPECT_EQ(system_locales_from_env({}), std::vector<std::string>{});
}

}  // namespace
}  // namespace core
