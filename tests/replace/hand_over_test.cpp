// Each hand-over rule at the edges of its numbers.
#include "replace/hand_over.h"

#include <gtest/gtest.h>

#include "replace/lane_kernels.h"

namespace {

TEST(HandOver, NearMissesCostTooMuch) {
  const struct {
    std::int64_t failed_work, scanned;
    bool too_costly;
  } rows[] = {
      {0, 0, false},
      {65536, 0, false},  // the allowance alone
      {65537, 0, true},
      {65536 + 4 * 1000, 1000, false},  // four comparisons per byte scanned
      {65537 + 4 * 1000, 1000, true},
      {4 << 20, 1 << 20, false},
      {(4 << 20) + 65537, 1 << 20, true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vop::prefilter_too_costly(r.failed_work, r.scanned), r.too_costly) << r.failed_work << " " << r.scanned;
}

TEST(HandOver, OccurrencesTooDense) {
  const struct {
    std::int64_t count, scanned;
    bool too_dense;
  } rows[] = {
      {0, 0, false},      {512, 0, false},      // the run-in: 4096 bytes' worth
      {513, 0, true},     {1512, 8000, false},  // one in eight bytes past the run-in
      {1513, 8000, true}, {100, 1 << 20, false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vop::occurrences_too_dense(r.count, r.scanned), r.too_dense) << r.count << " " << r.scanned;
}

TEST(HandOver, OccurrencesTooSparse) {
  const struct {
    std::int64_t count, scanned;
    bool too_sparse;
  } rows[] = {
      {256, 4096, false},  // one in sixteen bytes still stays
      {255, 4096, true},
      {0, 4096, true},
      {512, 4096, false},  // what sent it there
  };
  for (const auto& r : rows)
    EXPECT_EQ(vop::occurrences_too_sparse(r.count, r.scanned), r.too_sparse) << r.count << " " << r.scanned;
}

// Which kernel searches and copies next: switching to the dense one (and
// back) is where the dense occurrences are made cheap, so each way is a row.
TEST(HandOver, KernelAfterAStop) {
  using vop::copying_kernel;
  using stop = vop::replaced_stretch;
  const struct {
    stop::stop why;
    copying_kernel ran;
    std::int64_t find_length;
    copying_kernel next;
  } rows[] = {
      {stop::out_full, copying_kernel::combined, 2, copying_kernel::combined},
      {stop::out_full, copying_kernel::dense, 2, copying_kernel::dense},
      {stop::too_dense, copying_kernel::combined, 1, copying_kernel::dense},
      {stop::too_dense, copying_kernel::combined, vop::dense_find_longest, copying_kernel::dense},
      {stop::too_dense, copying_kernel::combined, vop::dense_find_longest + 1, copying_kernel::neither},
      {stop::too_sparse, copying_kernel::dense, 3, copying_kernel::combined},
      {stop::too_costly, copying_kernel::dense, 3, copying_kernel::neither},
      {stop::too_costly, copying_kernel::combined, 3, copying_kernel::neither},
      {stop::data_end, copying_kernel::dense, 2, copying_kernel::neither},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vop::kernel_after(r.why, r.ran, r.find_length), r.next)
        << r.why << " " << static_cast<int>(r.ran) << " " << r.find_length;
}

TEST(HandOver, CombinedBlockFitsInTheData) {
  const struct {
    std::int64_t p, data_length, find_length;
    bool fits;
  } rows[] = {
      {0, 128, 1, true},  // 64 positions, one byte each, and 64 copied after
      {1, 128, 1, false},
      {0, 127, 1, false},
      {0, 0, 1, false},
      {1000, 1000 + 127 + 32, 32, true},
      {1001, 1000 + 127 + 32, 32, false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vop::combined_block_fits(r.p, r.data_length, r.find_length), r.fits)
        << r.p << " " << r.data_length << " " << r.find_length;
}

TEST(HandOver, PackingWouldOutgrowItsLimit) {
  const struct {
    std::int64_t kept, stretch, find_length, limit;
    bool outgrows;
  } rows[] = {
      {0, 0, 1, 6, false},  // even an empty stretch may add one
      {0, 0, 1, 5, true},
      {0, 65536, 1, 65537 * 6, false},  // every byte an occurrence, six bytes each
      {0, 65536, 1, 65537 * 6 - 1, true},
      {0, 65536, 4, 16385 * 6, false},
      {1000, 65536, 4, 16385 * 6, true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vop::packing_would_outgrow(r.kept, r.stretch, r.find_length, r.limit), r.outgrows)
        << r.kept << " " << r.stretch << " " << r.find_length << " " << r.limit;
}

}  // namespace
