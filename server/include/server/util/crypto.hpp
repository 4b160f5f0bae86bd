#pragma once
#include <string>
#include <string_view>

namespace brindlow::server {

// Must run once before any other function here (libsodium initialisation).
void crypto_init();

// URL-safe base64 of `bytes` random bytes, no padding: session tokens, tickets, invite tokens.
std::string random_token(std::size_t bytes = 32);

// `prefix` followed by `length` random lower-case letters and digits ("task_", "u_", …).
std::string random_id(std::string_view prefix, std::size_t length = 16);

// One-way digest (BLAKE2b, hex) of a bearer secret; only this is ever stored.
std::string hash_secret(std::string_view secret);

// Argon2id password hashing in libsodium's self-describing string form.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view stored_hash, std::string_view password);

bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace brindlow::server
