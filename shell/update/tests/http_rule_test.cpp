// Which update URLs may travel as plain http: only loopback ones, and only when the caller allows it (test
// builds). No request leaves the machine here.
#include <gtest/gtest.h>

#include "http.hpp"
#include "loopback_server.hpp"

namespace shell::update {
namespace {

TEST(UpdateTransport, PlainHttpOnlyToALoopbackHost) {
  const struct {
    const char* url;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1", true},
      {"http://127.0.0.1:8080/kestrune/latest/linux-x86_64.json", true},
      {"http://LOCALHOST:1/x", true},
      {"http://[::1]:9/x?y", true},
      {"http://localhost#frag", true},
      {"https://127.0.0.1/x", false},  // not plain http: the https rules apply anyway
      {"http://127.0.0.1.evil.test/x", false},
      {"http://localhost.evil.test", false},
      {"http://localhost@evil.test/x", false},
      {"http://127.0.0.1:80@evil.test/x", false},
      {"http://127.0.0.1:8080:9/x", false},
      {"http://127.0.0.1:1234567/x", false},
      {"http://10.0.0.1/x", false},
      {"ftp://127.0.0.1/x", false},
      {"http:/127.0.0.1/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_http_url(c.url), c.loopback) << c.url;
}

TEST(UpdateTransport, PlainHttpIsRefusedUnlessAllowedEvenToLoopback) {
  testing::LoopbackServer server;
  server.answer("/feed", {200, "{}"});
  const auto refused = http_get(server.origin() + "/feed", "application/json", 1024, false);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().too_large);
  EXPECT_TRUE(server.requests().empty()) << "the refused request reached the server";

  const auto allowed = http_get(server.origin() + "/feed", "application/json", 1024, true);
  ASSERT_TRUE(allowed) << allowed.error().text;
  EXPECT_EQ(allowed->status, 200);
}

}  // namespace
}  // namespace shell::update
