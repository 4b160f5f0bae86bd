/*
 * Checks minisign signatures with libsodium. parse_public_key accepts a bare key line, a key
 * file's text, or that text base64-encoded, and reduces each to a key id and an Ed25519 key.
 * verify then checks two signatures in turn, one over the data and one over the first signature
 * plus the trusted comment. It returns the comment only when both hold, so a caller may rely on
 * what the comment says.
 */
#include "shell_update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace shell::update {
namespace {

// Two algorithm bytes, an 8-byte key id and the 32-byte key: 42 bytes, or 56 base64 characters.
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
// The same header followed by a 64-byte signature: 74 bytes.
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;
constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix. The signed comment starts right after it, so a prefix
// of another length would make the second check fail.
constexpr std::string_view kTrusted = "trusted comment: ";

void init_sodium() {
  static std::once_flag once;
  // Fails only when no randomness source exists, which verification does not need.
  std::call_once(once, [] {
    if (sodium_init() < 0) return;
  });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// The views point into text, which must outlive them. "a\r\nb\n" gives "a" and "b": the final line
// feed adds no empty line, and empty text gives no lines at all.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// Bytes 0 and 1 name the algorithm, 2 to 9 are the key id and 10 to 41 the key. The size is
// checked first, which keeps these fixed offsets in range.
std::expected<PublicKey, std::string> key_from_line(std::string_view line) {
  auto bytes = base64_decode(trim(line));
  if (!bytes || bytes->size() != kKeyBytes) return std::unexpected(std::string("invalid public key"));
  if (bytes->compare(0, 2, "Ed") != 0)
    return std::unexpected(std::string("unsupported public key algorithm"));
  PublicKey key;
  std::transform(bytes->begin() + 2, bytes->begin() + 10, key.key_id.begin(),
                 [](char c) { return static_cast<std::uint8_t>(c); });
  std::transform(bytes->begin() + 10, bytes->end(), key.key.begin(),
                 [](char c) { return static_cast<std::uint8_t>(c); });
  return key;
}

std::expected<PublicKey, std::string> key_from_file_text(std::string_view text) {
  for (std::string_view line : lines_of(text)) {
    line = trim(line);
    // Skips blank lines and the comment; the first line left is taken as the key, and anything
    // after it is ignored.
    if (line.empty() || line.starts_with(kUntrusted)) continue;
    return key_from_line(line);
  }
  return std::unexpected(std::string("invalid public key"));
}

}  // namespace

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  init_sodium();
  // Room for the longest possible result, with 3 bytes to spare for an incomplete last group: 56
  // characters get 45 bytes, of which 42 are used for a key.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Because an end pointer is passed, libsodium can succeed after stopping at a foreign character;
  // the comparison with the end of the text rejects such partly decoded input.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::unexpected(std::string("invalid base64"));
  out.resize(length);
  return out;
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  text = trim(text);
  if (text.find('\n') != std::string_view::npos || text.starts_with(kUntrusted))
    return key_from_file_text(text);
  // The bare key is tried first. An encoded key file does not decode to exactly 42 bytes starting
  // with "Ed", so it falls through to the second decoding.
  if (auto key = key_from_line(text)) return key;
  // The build setting keeps the whole public key file base64-encoded.
  auto file_text = base64_decode(text);
  if (!file_text) return std::unexpected(std::string("invalid public key"));
  return key_from_file_text(*file_text);
}

std::expected<std::string, std::string> verify(const PublicKey& key, std::string_view signature_text,
                                               std::string_view data) {
  init_sodium();
  const std::vector<std::string_view> lines = lines_of(signature_text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the signature
  // over that comment. Further lines are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return std::unexpected(std::string("invalid signature: not a minisign signature"));
  auto signature = base64_decode(trim(lines[1]));
  if (!signature || signature->size() != kSignatureBytes)
    return std::unexpected(std::string("invalid signature: bad signature encoding"));
  auto global = base64_decode(trim(lines[3]));
  if (!global || global->size() != crypto_sign_BYTES)
    return std::unexpected(std::string("invalid signature: bad trusted comment signature encoding"));

  const std::string_view algorithm(signature->data(), 2);
  if (algorithm != "Ed" && algorithm != "ED")
    return std::unexpected(std::string("unsupported signature algorithm"));
  // The id only tells which key was used, giving a clearer error for a mismatch; the proof is the
  // signature check below.
  if (!std::equal(key.key_id.begin(), key.key_id.end(),
                  reinterpret_cast<const std::uint8_t*>(signature->data() + 2)))
    return std::unexpected(std::string("the package was signed with a different key"));
  const auto* sig = reinterpret_cast<const unsigned char*>(signature->data() + 10);

  // "ED" signs the BLAKE2b-512 hash of the file, so large packages need not be held twice by the signer.
  unsigned char hash[crypto_generichash_BYTES_MAX];
  const unsigned char* message = reinterpret_cast<const unsigned char*>(data.data());
  unsigned long long message_length = data.size();
  // With "Ed" the message stays the data itself. With "ED" it becomes the 64-byte hash, and the
  // same verification call serves both.
  if (algorithm == "ED") {
    crypto_generichash(hash, sizeof hash, message, message_length, nullptr, 0);
    message = hash;
    message_length = sizeof hash;
  }
  if (crypto_sign_verify_detached(sig, message, message_length, key.key.data()) != 0)
    return std::unexpected(std::string("signature verification failed"));

  const std::string_view trusted_comment = lines[2].substr(kTrusted.size());
  // The second signature covers the 64 raw signature bytes followed by the comment, which ties the
  // comment to this package: one copied from another signature file fails here.
  std::string signed_comment(signature->data() + 10, 64);
  signed_comment.append(trusted_comment);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0)
    return std::unexpected(std::string("trusted comment verification failed"));
  return std::string(trusted_comment);
}

}  // namespace shell::update
