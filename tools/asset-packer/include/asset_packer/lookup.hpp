#pragma once
// The probe rule of the embedded asset table. The packer searches seeds and displacements with exactly these
// functions, and the shell repeats them at run time, so both sides must include this one header.
#include <cstdint>
#include <string_view>

namespace asset_packer {

// FNV-1a over the key, seeded, then a 64-bit finaliser so that both halves of the result are well mixed:
// the high half picks the bucket and the low half the slot, which keeps a lookup to a single hash.
constexpr std::uint64_t key_hash(std::string_view key, std::uint64_t seed) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

constexpr std::uint32_t bucket_of(std::uint64_t hash, std::uint32_t bucket_count) noexcept {
  return static_cast<std::uint32_t>(hash >> 32) % bucket_count;
}

constexpr std::uint32_t slot_of(std::uint64_t hash, std::uint32_t displacement,
                                std::uint32_t slot_count) noexcept {
  const auto low = static_cast<std::uint32_t>(hash);
  return (low ^ (displacement * 0x9e3779b9U)) % slot_count;
}

// Marks a slot that holds no entry; a probe that lands there is a miss without any key comparison.
inline constexpr std::uint32_t empty_slot = 0xffffffffU;

}  // namespace asset_packer
