#pragma once
// Verification of minisign signatures with libsodium: Ed25519 over the file ("Ed", legacy) or over its
// BLAKE2b-512 hash ("ED", prehashed, the default of current signers), plus the global signature over the
// trusted comment. No package is installed unless this answers success.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace shell::update {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Accepts the key line ("RWQ…", 56 base64 characters), the public key file's text, or that text
// base64-encoded (the form kept in the build setting).
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);

// `signature_text` is the .minisig file: untrusted comment, signature, trusted comment, global signature.
// Answers the trusted comment once both signatures hold. The error texts are what update_apply reports
// after "update: ".
std::expected<std::string, std::string> verify(const PublicKey& key, std::string_view signature_text,
                                               std::string_view data);

std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace shell::update
