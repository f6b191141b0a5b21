#include "replace/packed_positions.h"

namespace vop {

void packed_positions::clear() {
  std::vector<std::uint16_t>().swap(steps_);
  last_ = 0;
}

void packed_positions::reserve_bytes(std::int64_t bytes) {
  steps_.reserve(static_cast<std::size_t>(bytes) / sizeof(std::uint16_t));
}

void packed_positions::append(std::span<const std::int32_t> positions) {
  for (const std::int32_t position : positions) {
    const std::int64_t distance = position - last_;
    if (distance < long_step) {
      steps_.push_back(static_cast<std::uint16_t>(distance));
    } else {
      steps_.push_back(long_step);
      steps_.push_back(static_cast<std::uint16_t>(distance >> 16));
      steps_.push_back(static_cast<std::uint16_t>(distance & 0xFFFF));
    }
    last_ = position;
  }
}

void packed_positions::reader::before(std::int64_t until, std::vector<std::int32_t>& out) {
  while (at_ < steps_.size()) {
    std::int64_t distance = steps_[at_];
    std::size_t next = at_ + 1;
    if (distance == long_step) {
      distance = static_cast<std::int64_t>(steps_[at_ + 1]) << 16 | steps_[at_ + 2];
      next = at_ + 3;
    }
    const std::int64_t position = last_ + distance;
    if (position >= until) return;
    out.push_back(static_cast<std::int32_t>(position));
    last_ = position;
    at_ = next;
  }
}

}  // namespace vop
