/*
 * Checks key parsing and signature verification against signatures from the real minisign program.
 * Two key pairs serve the whole suite: signer_ makes the key that verify is given, and other_
 * stands for a foreign signer. The refusal cases compare exact error texts, so they also fix which
 * check reports which kind of damage.
 */
#include "shell_update/minisign.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>

#include "signer.hpp"

namespace shell::update {
namespace {

using testing::Signer;

class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made once per suite, not per test, because each Signer starts an external program to
    // generate its keys.
    signer_ = new Signer();
    other_ = new Signer();
  }
  static void TearDownTestSuite() {
    delete signer_;
    delete other_;
  }
  static PublicKey key() { return parse_public_key(signer_->public_key_file()).value(); }
  static Signer* signer_;
  static Signer* other_;
};
Signer* MinisignTest::signer_ = nullptr;
Signer* MinisignTest::other_ = nullptr;

TEST_F(MinisignTest, PublicKeyInEveryAcceptedForm) {
  const std::string file = signer_->public_key_file();
  // The second line of the file is the key: 2 bytes of algorithm, 8 of key id and 32 of key make
  // 42 bytes, which is 56 base64 characters.
  const std::string line = file.substr(file.find('\n') + 1, 56);
  // The build setting's form: the whole file text, base64-encoded.
  std::string encoded_file(sodium_base64_ENCODED_LEN(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded_file.data(), encoded_file.size(),
                    reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a terminating NUL, which must not stay in the string as a character.
  encoded_file.resize(std::strlen(encoded_file.c_str()));
  for (const std::string& form : {file, line, "  " + line + "\n", encoded_file}) {
    const auto parsed = parse_public_key(form);
    ASSERT_TRUE(parsed) << form << ": " << parsed.error();
    EXPECT_EQ(parsed->key, key().key);
  }
  for (std::string_view bad : {"", "RWS", "not base64!", "untrusted comment: x\n"})
    EXPECT_FALSE(parse_public_key(bad)) << bad;
}

TEST_F(MinisignTest, AcceptsPrehashedAndLegacySignaturesOfTheExactBytes) {
  const std::string package(100'000, 'p');
  EXPECT_TRUE(verify(key(), signer_->sign(package), package));
  EXPECT_TRUE(verify(key(), signer_->sign(package, true), package));
}

TEST_F(MinisignTest, RefusesEveryTamperedOrForeignSignature) {
  const std::string package = "program bytes";
  const std::string good = signer_->sign(package);
  std::string forged_comment = good;
  // The search text is 18 characters long, and its newline keeps it from matching inside
  // "untrusted comment: ". The 7 characters replaced are sign()'s default comment, "release". The
  // signature over the package stays valid, so the second signature, the one covering the comment,
  // has to catch this.
  forged_comment.replace(forged_comment.find("\ntrusted comment: ") + 18, 7, "evil!!!");
  const std::pair<std::string, std::string> cases[] = {
      {signer_->sign("other bytes"), "signature verification failed"},
      {signer_->sign("other bytes", true), "signature verification failed"},
      {other_->sign(package), "the package was signed with a different key"},
      {forged_comment, "trusted comment verification failed"},
      {"", "invalid signature: not a minisign signature"},
      {"untrusted comment: x\n!!!\ntrusted comment: y\nzz\n", "invalid signature: bad signature encoding"},
  };
  for (const auto& [signature, error] : cases) {
    const auto verified = verify(key(), signature, package);
    ASSERT_FALSE(verified) << signature;
    EXPECT_EQ(verified.error(), error);
  }
}

}  // namespace
}  // namespace shell::update
