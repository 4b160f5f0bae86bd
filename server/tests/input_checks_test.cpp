// Addresses and log text: what may be stored as an e-mail address, and how outside values are logged.
#include <gtest/gtest.h>

#include "server/app/validate.hpp"
#include "server/http/log_text.hpp"

using namespace brindlow::server;

// Checks the two guards for text from outside: which strings pass as an e-mail address, and how a
// value is escaped before it enters a log line. Address cases call the check directly, then go
// through the request field reader, which normalises first and throws on a bad value. The log
// cases compare whole escaped strings.
TEST(EmailAddresses, OnlyPlainAddressesPass) {
  struct Case {
    std::string address;
    bool valid;
  };
  // The NUL case passes its length of 17, or the string would end at "ada" and fail merely for
  // lacking an "@". The length cases stand on both sides of the limit for the local part: 64 bytes
  // pass and 65 do not.
  const Case cases[] = {
      {"ada@example.com", true},
      {"a.b+tag@mail.example.co", true},
      {"jos\xC3\xA9@example.com", true},  // non-ASCII letters are fine
      {std::string("ada\0x@example.com", 17), false},
      {"ada\r\n[server] forged@example.com", false},
      {"ada\n@example.com", false},
      {"ada\x1B[31m@example.com", false},
      {"ada\x7F@example.com", false},
      {"ada\xC2\x85@example.com", false},           // NEL, a C1 line break
      {"ada\xE2\x80\xAEmoc.elpmaxe@x.com", false},  // right-to-left override
      {"ada\xE2\x81\xA6@example.com", false},       // left-to-right isolate
      {"ada\xE2\x80\x8B@example.com", false},       // zero-width space
      {"ada\xFF@example.com", false},               // not UTF-8
      {"ada@example", false},
      {"ada@.example.com", false},
      {"ada@example..com", false},
      {"ada@example.com.", false},
      {"@example.com", false},
      {"ada@@example.com", false},
      {"ada@b@example.com", false},
      {"ada smith@example.com", false},
      {"<ada@example.com>", false},
      {std::string(65, 'a') + "@example.com", false},
      {std::string(64, 'a') + "@example.com", true},
      {"a@" + std::string(64, 'b') + ".com", false},
      {"a@" + std::string(50, 'b') + "." + std::string(50, 'c') + "." + std::string(50, 'd') + "." +
           std::string(50, 'e') + "." + std::string(50, 'f'),
       false},  // 256 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(valid_email(c.address), c.valid) << log_safe(c.address);

  json body = {{"email", "  Ada@Example.COM "}};
  EXPECT_EQ(email_field(body, "email"), "ada@example.com");
  // Trimming only reaches the ends, so a line break in the middle survives it and is refused.
  body["email"] = "ada\r\n@example.com";
  EXPECT_THROW(email_field(body, "email"), ApiError);
}

TEST(LogText, OutsideValuesCannotBreakOrDisguiseALine) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain @example.com", "plain @example.com"},
      {"a\r\n[http] method=GET", "a\\x0D\\x0A[http] method=GET"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"esc\x1B[2J", "esc\\x1B[2J"},
      {"back\\slash", "back\\x5Cslash"},
      {"bad\xFFutf8", "bad\\xFFutf8"},
      {"cut\xE2\x80", "cut\\xE2\\x80"},
      {"rtl\xE2\x80\xAEtxt", "rtl\\u{202E}txt"},
      {"line\xE2\x80\xA8sep", "line\\u{2028}sep"},
      {"nel\xC2\x85", "nel\\u{0085}"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(log_safe(in), out);
}
