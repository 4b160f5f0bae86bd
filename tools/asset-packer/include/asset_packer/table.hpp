#pragma once
// The shape of the generated asset table. The packer writes a source file that defines `embedded_table`;
// the program that links it looks entries up with `find_packed`.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "asset_packer/lookup.hpp"

namespace asset_packer {

struct PackedAsset {
  std::string_view key;       // absolute path in the web client, e.g. "/index.html"
  const unsigned char* data;  // one Brotli stream
  std::size_t size;           // compressed bytes
  std::size_t plain_size;     // bytes after decoding, to detect a stream that stops early or runs long
};

struct PackedTable {
  std::uint64_t seed;
  std::span<const std::uint32_t> displacements;
  std::span<const std::uint32_t> slots;
  std::span<const PackedAsset> entries;
};

extern const PackedTable embedded_table;

// One hash, at most one key comparison.
constexpr const PackedAsset* find_packed(const PackedTable& table, std::string_view key) noexcept {
  if (table.entries.empty()) return nullptr;
  const std::uint64_t hash = key_hash(key, table.seed);
  const auto bucket_count = static_cast<std::uint32_t>(table.displacements.size());
  const auto slot_count = static_cast<std::uint32_t>(table.slots.size());
  const std::uint32_t index =
      table.slots[slot_of(hash, table.displacements[bucket_of(hash, bucket_count)], slot_count)];
  if (index == empty_slot) return nullptr;
  const PackedAsset& entry = table.entries[index];
  return entry.key == key ? &entry : nullptr;
}

}  // namespace asset_packer
