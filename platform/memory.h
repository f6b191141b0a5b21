// Zero-filled memory blocks.
#pragma once

#include <cstdint>

namespace vop {

// A block of size bytes, all zero, or nullptr for a size of 0 or less or when
// memory is exhausted.
std::uint8_t* alloc_block(std::int64_t size);

// Resizes a block, keeping its content and zero-filling what it grows by.
// A size of 0 or less, or exhausted memory, gives nullptr and leaves the old
// block as it was. A null block acts as alloc_block.
std::uint8_t* realloc_block(std::uint8_t* block, std::int64_t size);

void free_block(std::uint8_t* block);

}  // namespace vop
