#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace vop {
namespace {

// Each block carries its size in front, so that growth can be zero-filled.
// The header keeps the block as aligned as the allocator's own result.
struct block_header {
  std::int64_t size;
  std::int64_t unused;
};
constexpr std::int64_t header_size = sizeof(block_header);
constexpr std::int64_t largest_block = std::numeric_limits<std::int64_t>::max() / 2 - header_size;

block_header* header_of(std::uint8_t* block) { return reinterpret_cast<block_header*>(block - header_size); }

std::uint8_t* block_after(void* base) { return static_cast<std::uint8_t*>(base) + header_size; }

}  // namespace

std::uint8_t* alloc_block(std::int64_t size) {
  if (size <= 0 || size > largest_block) return nullptr;
  void* base = std::calloc(1, static_cast<std::size_t>(size + header_size));
  if (base == nullptr) return nullptr;
  static_cast<block_header*>(base)->size = size;
  return block_after(base);
}

std::uint8_t* realloc_block(std::uint8_t* block, std::int64_t size) {
  if (size <= 0 || size > largest_block) return nullptr;
  if (block == nullptr) return alloc_block(size);
  const std::int64_t old_size = header_of(block)->size;
  void* base = std::realloc(header_of(block), static_cast<std::size_t>(size + header_size));
  if (base == nullptr) return nullptr;
  std::uint8_t* grown = block_after(base);
  if (size > old_size) std::memset(grown + old_size, 0, static_cast<std::size_t>(size - old_size));
  static_cast<block_header*>(base)->size = size;
  return grown;
}

void free_block(std::uint8_t* block) {
  if (block != nullptr) std::free(header_of(block));
}

}  // namespace vop
