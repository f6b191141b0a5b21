// The reference the search kernels are checked against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vop_test {

// Compares at every position and skips past each occurrence.
inline std::vector<std::int32_t> plain_scan(const std::string& data, const std::string& find) {
  std::vector<std::int32_t> found;
  if (find.empty()) return found;
  std::size_t p = 0;
  while (p + find.size() <= data.size()) {
    if (data.compare(p, find.size(), find) == 0) {
      found.push_back(static_cast<std::int32_t>(p));
      p += find.size();
    } else {
      ++p;
    }
  }
  return found;
}

}  // namespace vop_test
