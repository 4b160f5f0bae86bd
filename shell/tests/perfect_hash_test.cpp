// The placement the packer searches: collision-free for large key sets, found with one probe each.
#include "perfect_hash.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "asset_packer/table.hpp"

namespace {

TEST(PerfectHash, PlacesEveryKeyInItsOwnSlot) {
  for (std::size_t count : {0U, 1U, 2U, 72U, 5000U}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i)
      keys.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
    const auto placement = asset_packer::build_perfect_hash(keys);
    ASSERT_TRUE(placement.has_value()) << count;

    // A table over the placement with no data: every key must come back as itself, others as misses.
    std::vector<asset_packer::PackedAsset> entries;
    for (const auto& key : keys) entries.push_back({key, nullptr, 0, 0});
    const asset_packer::PackedTable table{placement->seed, placement->displacements, placement->slots,
                                          entries};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto* found = asset_packer::find_packed(table, keys[i]);
      ASSERT_EQ(found, &entries[i]) << keys[i];
    }
    EXPECT_EQ(asset_packer::find_packed(table, "/assets/not-there.js"), nullptr);
  }
}

TEST(PerfectHash, DuplicateKeysHaveNoPlacement) {
  EXPECT_FALSE(asset_packer::build_perfect_hash({"/a", "/b", "/a"}).has_value());
}

}  // namespace
