// Occurrence positions kept in little room, for a pass that goes through
// them once, in order: each as its distance from the one before, in two
// bytes where that fits (as it does in text), else in six.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vop {

class packed_positions {
 public:
  void clear();
  void reserve_bytes(std::int64_t bytes);
  // Positions in ascending order, each after the last one appended.
  void append(std::span<const std::int32_t> positions);
  std::int64_t bytes() const { return static_cast<std::int64_t>(steps_.size() * sizeof(std::uint16_t)); }

  // Gives the positions back in order.
  class reader {
   public:
    explicit reader(const packed_positions& list) : steps_(list.steps_) {}
    // Appends the positions below until that were not given yet.
    void before(std::int64_t until, std::vector<std::int32_t>& out);

   private:
    const std::vector<std::uint16_t>& steps_;
    std::size_t at_ = 0;
    std::int64_t last_ = 0;
  };

 private:
  // A step of long_step is followed by the distance in two halves, the high
  // one first.
  static constexpr std::uint16_t long_step = 0xFFFF;
  std::vector<std::uint16_t> steps_;
  std::int64_t last_ = 0;
};

}  // namespace vop
