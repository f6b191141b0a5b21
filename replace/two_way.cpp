// The two-way string search: linear in the data whatever the find operand
// and the data look like, with no tables. The find operand is split at its
// critical factorization; the right part is matched left to right, then the
// left part right to left, and the shift after a mismatch never lets an
// occurrence slip by.
#include "replace/two_way.h"

#include <algorithm>
#include <cstring>

#include "replace/compare_bytes.h"

namespace vop {

namespace {

struct factorization {
  std::int64_t split;   // the left part is find[0..split]
  std::int64_t period;  // the period of the find operand, or a bound on it
};

// The start (minus one) and period of the maximal suffix of x under the
// byte order, or under the reversed order.
factorization maximal_suffix(const std::uint8_t* x, std::int64_t length, bool reversed) {
  std::int64_t suffix = -1;
  std::int64_t j = 0;
  std::int64_t k = 1;
  std::int64_t period = 1;
  while (j + k < length) {
    const std::uint8_t a = x[j + k];
    const std::uint8_t b = x[suffix + k];
    if (reversed ? a > b : a < b) {
      j += k;
      k = 1;
      period = j - suffix;
    } else if (a == b) {
      if (k != period) {
        ++k;
      } else {
        j += period;
        k = 1;
      }
    } else {
      suffix = j;
      j = suffix + 1;
      k = period = 1;
    }
  }
  return {suffix, period};
}

// How data bytes are compared with the find operand: exactly, or lowered.
// matched() gives the first offset from `from` on where they differ, or `to`.
struct exact_bytes {
  std::uint8_t operator()(std::uint8_t b) const { return b; }
  std::int64_t matched(const std::uint8_t* x, const std::uint8_t* y, std::int64_t from, std::int64_t to) const {
    return from + first_mismatch(x + from, y + from, to - from);
  }
};

struct folded_bytes {
  const std::uint8_t* fold;
  std::uint8_t operator()(std::uint8_t b) const { return fold[b]; }
  std::int64_t matched(const std::uint8_t* x, const std::uint8_t* y, std::int64_t from, std::int64_t to) const {
    return from + first_folded_mismatch(x + from, y + from, to - from, fold);
  }
};

template <class Map>
void search_all(const std::uint8_t* x, std::int64_t m, const std::uint8_t* y, std::int64_t n, std::int64_t from,
                Map map, std::vector<std::int32_t>& positions) {
  const factorization plain = maximal_suffix(x, m, false);
  const factorization reversed = maximal_suffix(x, m, true);
  const factorization critical = plain.split > reversed.split ? plain : reversed;
  const std::int64_t ell = critical.split;
  std::int64_t period = critical.period;
  std::int64_t j = from;

  if (std::memcmp(x, x + period, static_cast<std::size_t>(ell + 1)) == 0) {
    // A periodic find operand: after a mismatch in the left part, the bytes
    // already matched in the right part are remembered.
    std::int64_t memory = -1;
    while (j <= n - m) {
      std::int64_t i = map.matched(x, y + j, std::max(ell, memory) + 1, m);
      if (i < m) {
        j += i - ell;
        memory = -1;
        continue;
      }
      i = ell;
      while (i > memory && x[i] == map(y[i + j])) --i;
      if (i <= memory) {
        positions.push_back(static_cast<std::int32_t>(j));
        j += m;
        memory = -1;
      } else {
        j += period;
        memory = m - period - 1;
      }
    }
  } else {
    period = std::max(ell + 1, m - ell - 1) + 1;
    while (j <= n - m) {
      std::int64_t i = map.matched(x, y + j, ell + 1, m);
      if (i < m) {
        j += i - ell;
        continue;
      }
      i = ell;
      while (i >= 0 && x[i] == map(y[i + j])) --i;
      if (i < 0) {
        positions.push_back(static_cast<std::int32_t>(j));
        j += m;
      } else {
        j += period;
      }
    }
  }
}

}  // namespace

void two_way_search(const search_plan& plan, const std::uint8_t* data, std::int32_t data_length, std::int64_t from,
                    std::vector<std::int32_t>& positions) {
  if (plan.find_length <= 0) return;
  if (plan.fold == nullptr) {
    search_all(plan.find, plan.find_length, data, data_length, from, exact_bytes{}, positions);
  } else {
    search_all(plan.find, plan.find_length, data, data_length, from, folded_bytes{plan.fold}, positions);
  }
}

}  // namespace vop
