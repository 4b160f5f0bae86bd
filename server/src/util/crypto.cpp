/*
 * Wraps libsodium for random tokens and ids, secret digests, password hashes and comparisons.
 * crypto_init has to succeed before the other functions are used. hash_secret is unkeyed and
 * unsalted, so equal input gives an equal digest that can be looked up, while hash_password salts
 * each call and its result can only be checked through verify_password.
 */
#include "server/util/crypto.hpp"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace brindlow::server {

void crypto_init() {
  // sodium_init returns 1 when it has already run, so repeated calls pass.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

std::string random_token(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string out(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The computed length includes a final NUL, cut here: 16 bytes give 23 characters, then 22.
  out.resize(out.find('\0'));
  return out;
}

std::string random_id(std::string_view prefix, std::size_t length) {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(prefix);
  // 36 leaves out the array's closing NUL, and the uniform draw has no modulo bias.
  for (std::size_t i = 0; i < length; ++i) out += alphabet[randombytes_uniform(36)];
  return out;
}

std::string hash_secret(std::string_view secret) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                     secret.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string hash_password(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
  // libsodium needs a NUL-terminated hash, which a string_view does not promise.
  std::string stored(stored_hash);
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace brindlow::server
