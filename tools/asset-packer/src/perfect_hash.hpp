#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace asset_packer {

// A collision-free placement of a fixed key set: hash once, pick a bucket, displace into a slot.
struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;  // one per bucket
  std::vector<std::uint32_t> slots;          // key index per slot, or empty_slot
};

// Searches seeds and per-bucket displacements until every key has a slot of its own. Answers nothing only
// when the keys contain a duplicate (no placement can exist then).
std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace asset_packer
