// Memory blocks. Large blocks come from the system directly, on huge pages
// where it offers them, so that filling one costs few page faults.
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

// The same for a buffer that reads fill before anything looks at it: the
// bytes a block is made or grown with are left as the system hands them
// over, which need not be zero, so none is written for nothing.
std::uint8_t* alloc_unfilled_block(std::int64_t size);
std::uint8_t* grow_unfilled_block(std::uint8_t* block, std::int64_t size);

// A block for data that arrives a read at a time, up to a known most: the
// address space for most bytes is set aside once, so the block never moves
// or is copied, and memory is taken for it only as it fills. nullptr where
// the system will not set that much aside (the caller grows a block
// instead). Its bytes are unfilled, as above; free_block releases it.
std::uint8_t* reserve_unfilled_block(std::int64_t most);

// Makes the first size bytes of a reserved block usable; false, the block as
// it was, when memory is exhausted or size is past what was set aside (its
// most, or a little more where the system rounds it up).
bool fill_reserved_block(std::uint8_t* block, std::int64_t size);

void free_block(std::uint8_t* block);

}  // namespace vop
