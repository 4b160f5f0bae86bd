/*
 * Builds the seed, displacements and slots that let a lookup find a key with one hash.
 * build_perfect_hash tries seeds in a fixed order; for each, try_seed groups the keys into buckets
 * and searches one displacement per bucket that sends its keys to free slots. The same keys in the
 * same order give the same table.
 */
#include "perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <set>

#include "asset_packer/lookup.hpp"

namespace asset_packer {
namespace {

constexpr std::uint32_t max_displacement = 1U << 20;
constexpr std::uint64_t max_seeds = 64;

std::optional<PerfectHash> try_seed(const std::vector<std::string>& keys, std::uint64_t seed) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  // A load of about 0.8 keeps the table small while leaving every bucket easy to place.
  const std::uint32_t slot_count = std::max<std::uint32_t>(1, n + n / 4 + 1);
  // Ten keys give 13 slots and 5 buckets. No keys still give one of each, so the modulo never
  // divides by zero.
  const std::uint32_t bucket_count = std::max<std::uint32_t>(1, (n + 1) / 2);

  std::vector<std::uint64_t> hashes(n);
  std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
  for (std::uint32_t i = 0; i < n; ++i) {
    hashes[i] = key_hash(keys[i], seed);
    buckets[bucket_of(hashes[i], bucket_count)].push_back(i);
  }
  std::vector<std::uint32_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0U);
  // Large buckets need several free slots at once, so they go first, while the table is emptiest.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return buckets[a].size() > buckets[b].size(); });

  PerfectHash result{seed, std::vector<std::uint32_t>(bucket_count, 0),
                     std::vector<std::uint32_t>(slot_count, empty_slot)};
  std::vector<std::uint32_t> chosen;
  for (std::uint32_t b : order) {
    if (buckets[b].empty()) break;
    bool placed = false;
    for (std::uint32_t d = 0; d < max_displacement && !placed; ++d) {
      chosen.clear();
      placed = true;
      for (std::uint32_t key : buckets[b]) {
        const std::uint32_t slot = slot_of(hashes[key], d, slot_count);
        // The second test catches two keys of this bucket meeting in one slot, which the table
        // does not show yet.
        if (result.slots[slot] != empty_slot || std::ranges::find(chosen, slot) != chosen.end()) {
          placed = false;
          break;
        }
        chosen.push_back(slot);
      }
      if (placed) {
        result.displacements[b] = d;
        // Slots are written once the whole bucket fits, so a failed displacement leaves nothing to
        // undo.
        for (std::size_t k = 0; k < chosen.size(); ++k) result.slots[chosen[k]] = buckets[b][k];
      }
    }
    if (!placed) return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys) {
  // Equal keys hash alike under any seed, so the search below could never separate them.
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) return std::nullopt;
  for (std::uint64_t seed = 0; seed < max_seeds; ++seed) {
    if (auto found = try_seed(keys, seed * 0x9e3779b97f4a7c15ULL)) return found;
  }
  return std::nullopt;
}

}  // namespace asset_packer
