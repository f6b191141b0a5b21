#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vop {
namespace {

bool all_zero(const std::uint8_t* block, std::int64_t from, std::int64_t to) {
  for (std::int64_t i = from; i < to; ++i) {
    if (block[i] != 0) return false;
  }
  return true;
}

TEST(MemoryBlocks, SizesOfZeroOrLessGiveNoBlock) {
  EXPECT_EQ(alloc_block(0), nullptr);
  EXPECT_EQ(alloc_block(-1), nullptr);
  EXPECT_EQ(alloc_block(std::numeric_limits<std::int64_t>::min()), nullptr);
}

TEST(MemoryBlocks, NewBlocksAreZeroFilled) {
  for (std::int64_t size : {1, 7, 4096, 1 << 20}) {
    std::uint8_t* block = alloc_block(size);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(all_zero(block, 0, size)) << size;
    block[size - 1] = 0xFF;
    free_block(block);
  }
}

TEST(MemoryBlocks, GrowthKeepsContentAndZeroFillsTheRest) {
  std::uint8_t* block = alloc_block(100);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 100; ++i) block[i] = static_cast<std::uint8_t>(i + 1);
  // Shrink first, dirty nothing, then grow past the old size: the bytes
  // between the shrunk and the grown size must read 0, not the old values.
  block = realloc_block(block, 50);
  ASSERT_NE(block, nullptr);
  block = realloc_block(block, 300000);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(block[i], i + 1);
  EXPECT_TRUE(all_zero(block, 50, 300000));
  free_block(block);
}

// Across the size from which blocks come from the system directly, in both
// directions: content kept, growth zero-filled, also where a shrink left
// old bytes behind in memory the block still holds.
TEST(MemoryBlocks, LargeBlocksGrowAndShrinkLikeSmallOnes) {
  constexpr std::int64_t mib = 1 << 20;
  const std::int64_t steps[] = {100, 3 * mib, 5 * mib + 7, 3 * mib - 1, 100, 9 * mib, 1 * mib, 4 * mib};
  std::uint8_t* block = nullptr;
  std::int64_t size = 0;
  for (const std::int64_t next : steps) {
    block = realloc_block(block, next);
    ASSERT_NE(block, nullptr);
    const std::int64_t kept = size < next ? size : next;
    for (std::int64_t i = 0; i < kept; i += 4093) ASSERT_EQ(block[i], static_cast<std::uint8_t>(i % 251 + 1)) << i;
    ASSERT_TRUE(all_zero(block, kept, next)) << next;
    for (std::int64_t i = 0; i < next; ++i) block[i] = static_cast<std::uint8_t>(i % 251 + 1);
    size = next;
  }
  free_block(block);
  block = alloc_block(6 * mib);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(all_zero(block, 0, 6 * mib));
  free_block(block);
}

TEST(MemoryBlocks, UnfilledBlocksKeepTheirContentAsTheyGrow) {
  for (const std::int64_t first : {std::int64_t{64}, std::int64_t{3} << 20}) {
    std::uint8_t* block = alloc_unfilled_block(first);
    ASSERT_NE(block, nullptr);
    for (std::int64_t i = 0; i < first; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    for (const std::int64_t grown : {first * 2, first * 5}) {
      block = grow_unfilled_block(block, grown);
      ASSERT_NE(block, nullptr);
      for (std::int64_t i = 0; i < first; ++i) ASSERT_EQ(block[i], static_cast<std::uint8_t>(i * 7));
      block[grown - 1] = 1;
    }
    free_block(block);
  }
  EXPECT_EQ(alloc_unfilled_block(0), nullptr);
  EXPECT_EQ(grow_unfilled_block(nullptr, -1), nullptr);
  EXPECT_EQ(alloc_unfilled_block(std::int64_t{1} << 60), nullptr);
}

// The block standard input is read into: as large as the largest input,
// used a part at a time, and never moved, so what was written stays where
// it was.
TEST(MemoryBlocks, ReservedBlocksFillInPlace) {
  const std::int64_t most = (std::int64_t{2} << 30) + (1 << 20);
  std::uint8_t* block = reserve_unfilled_block(most);
  ASSERT_NE(block, nullptr);
  std::int64_t used = 0;
  for (const std::int64_t size : {std::int64_t{1}, std::int64_t{5000}, std::int64_t{3} << 20, std::int64_t{11} << 20}) {
    ASSERT_TRUE(fill_reserved_block(block, size)) << size;
    for (std::int64_t i = used; i < size; ++i) block[i] = static_cast<std::uint8_t>(i % 253);
    used = size;
  }
  // Asking for what is already usable changes nothing.
  ASSERT_TRUE(fill_reserved_block(block, 100));
  for (std::int64_t i = 0; i < used; i += 4093) ASSERT_EQ(block[i], static_cast<std::uint8_t>(i % 253)) << i;
  // The system may set aside a little more than asked, not megabytes more.
  EXPECT_FALSE(fill_reserved_block(block, most + (std::int64_t{8} << 20)));
  ASSERT_TRUE(fill_reserved_block(block, most));
  block[most - 1] = 9;
  EXPECT_EQ(block[most - 1], 9);
  free_block(block);
  EXPECT_EQ(reserve_unfilled_block(0), nullptr);
  EXPECT_EQ(reserve_unfilled_block(-1), nullptr);
  EXPECT_EQ(reserve_unfilled_block(std::int64_t{1} << 60), nullptr);
}

TEST(MemoryBlocks, FailedResizeLeavesTheOldBlock) {
  std::uint8_t* block = alloc_block(16);
  ASSERT_NE(block, nullptr);
  block[3] = 42;
  EXPECT_EQ(realloc_block(block, 0), nullptr);
  EXPECT_EQ(realloc_block(block, -5), nullptr);
  EXPECT_EQ(realloc_block(block, std::numeric_limits<std::int64_t>::max()), nullptr);
  EXPECT_EQ(realloc_block(block, std::int64_t{1} << 60), nullptr);
  EXPECT_EQ(block[3], 42);
  std::uint8_t* grown = realloc_block(block, 32);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[3], 42);
  free_block(grown);
}

TEST(MemoryBlocks, NoBlockActsAsAllocation) {
  std::uint8_t* block = realloc_block(nullptr, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(all_zero(block, 0, 64));
  free_block(block);
  EXPECT_EQ(realloc_block(nullptr, 0), nullptr);
  free_block(nullptr);
}

TEST(MemoryBlocks, ExhaustionGivesNoBlock) {
  // More than any address space this runs in can hold.
  EXPECT_EQ(alloc_block(std::int64_t{1} << 60), nullptr);
}

}  // namespace
}  // namespace vop
