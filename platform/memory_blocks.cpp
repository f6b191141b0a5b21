// The memory blocks over the pool and the system's virtual memory of the
// backend: from one huge page on, a block is taken from the system by itself.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/backend_common.h"
#include "platform/memory.h"

namespace vop {
namespace {

// Each block carries its size in front, so that growth can be zero-filled,
// and how much memory the system gave for it (0 for a block from the pool).
// The memory past a system block's size is always zero. The header keeps
// the block as aligned as the allocator's own result.
struct block_header {
  std::int64_t size;
  std::int64_t taken;
};
constexpr std::int64_t header_size = sizeof(block_header);
constexpr std::int64_t largest_block = std::numeric_limits<std::int64_t>::max() / 4;
constexpr std::int64_t smallest_system_block = std::int64_t{2} << 20;

block_header* header_of(std::uint8_t* block) { return reinterpret_cast<block_header*>(block - header_size); }

std::uint8_t* block_at(void* base, std::int64_t size, std::int64_t taken) {
  auto* header = static_cast<block_header*>(base);
  header->size = size;
  header->taken = taken;
  return static_cast<std::uint8_t*>(base) + header_size;
}

std::uint8_t* system_block(std::int64_t size) {
  std::int64_t taken = 0;
  void* base = system_take(size + header_size, taken);
  return base == nullptr ? nullptr : block_at(base, size, taken);
}

std::uint8_t* new_block(std::int64_t size, bool zero_filled) {
  if (size <= 0 || size > largest_block) return nullptr;
  if (size >= smallest_system_block) return system_block(size);
  void* base = pool_take(size + header_size, zero_filled);
  return base == nullptr ? nullptr : block_at(base, size, 0);
}

std::uint8_t* moved_block(std::uint8_t* block, std::int64_t size) {
  std::uint8_t* moved = new_block(size, true);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, static_cast<std::size_t>(std::min(header_of(block)->size, size)));
  free_block(block);
  return moved;
}

std::uint8_t* resize_system_block(std::uint8_t* block, std::int64_t size) {
  block_header* header = header_of(block);
  std::int64_t taken = 0;
  void* base = system_resize(header, header->taken, size + header_size, taken);
  if (base == nullptr) return moved_block(block, size);
  header = static_cast<block_header*>(base);
  std::uint8_t* resized = static_cast<std::uint8_t*>(base) + header_size;
  if (size < header->size) {
    // What the block drops but still holds reads 0 after a later growth.
    const std::int64_t held_end = std::min(header->size, taken - header_size);
    if (held_end > size) std::memset(resized + size, 0, static_cast<std::size_t>(held_end - size));
  }
  return block_at(base, size, taken);
}

std::uint8_t* resize(std::uint8_t* block, std::int64_t size, bool zero_filled) {
  if (size <= 0 || size > largest_block) return nullptr;
  if (block == nullptr) return new_block(size, zero_filled);
  if (header_of(block)->taken > 0) return resize_system_block(block, size);
  // Too large for the pool from now on.
  if (size >= smallest_system_block) return moved_block(block, size);
  const std::int64_t old_size = header_of(block)->size;
  void* base = pool_resize(header_of(block), size + header_size);
  if (base == nullptr) return nullptr;
  std::uint8_t* resized = block_at(base, size, 0);
  if (zero_filled && size > old_size) std::memset(resized + old_size, 0, static_cast<std::size_t>(size - old_size));
  return resized;
}

}  // namespace

std::uint8_t* alloc_block(std::int64_t size) { return new_block(size, true); }

std::uint8_t* realloc_block(std::uint8_t* block, std::int64_t size) { return resize(block, size, true); }

std::uint8_t* alloc_unfilled_block(std::int64_t size) { return new_block(size, false); }

std::uint8_t* grow_unfilled_block(std::uint8_t* block, std::int64_t size) { return resize(block, size, false); }

// A reserved block's size is how much of it is usable so far, and what it
// took is the whole reservation, so free_block gives all of it back. It is
// never resized: past its size there is no memory yet, not zeros.
std::uint8_t* reserve_unfilled_block(std::int64_t most) {
  if (most <= 0 || most > largest_block) return nullptr;
  std::int64_t taken = 0;
  void* base = system_reserve(most + header_size, taken);
  if (base == nullptr) return nullptr;
  if (!system_use(base, 0, header_size)) {
    system_release(base, taken);
    return nullptr;
  }
  return block_at(base, 0, taken);
}

bool fill_reserved_block(std::uint8_t* block, std::int64_t size) {
  block_header* header = header_of(block);
  if (size <= header->size) return true;
  if (size > header->taken - header_size || !system_use(header, header_size + header->size, header_size + size)) {
    return false;
  }
  header->size = size;
  return true;
}

void free_block(std::uint8_t* block) {
  if (block == nullptr) return;
  block_header* header = header_of(block);
  if (header->taken > 0) {
    system_release(header, header->taken);
  } else {
    pool_release(header);
  }
}

}  // namespace vop
