// Memory blocks from a pool of their own, zero-filled by the system.
#include "platform/memory.h"

#include "platform/win32/backend.h"

namespace vop {
namespace win32 {
namespace {

HANDLE block_heap = nullptr;

HANDLE block_pool() {
  if (block_heap == nullptr) block_heap = sys.heap_create(0, 4096, 0);
  return block_heap;
}

}  // namespace

void start_block_pool() { block_pool(); }

}  // namespace win32

std::uint8_t* alloc_block(std::int64_t size) {
  if (size <= 0) return nullptr;
  HANDLE pool = win32::block_pool();
  if (pool == nullptr) return nullptr;
  return static_cast<std::uint8_t*>(win32::sys.heap_alloc(pool, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(size)));
}

std::uint8_t* realloc_block(std::uint8_t* block, std::int64_t size) {
  if (size <= 0) return nullptr;
  if (block == nullptr) return alloc_block(size);
  // On failure the system leaves the old block allocated and unchanged;
  // HEAP_ZERO_MEMORY zero-fills what the block grows by.
  return static_cast<std::uint8_t*>(
      win32::sys.heap_realloc(win32::block_pool(), HEAP_ZERO_MEMORY, block, static_cast<SIZE_T>(size)));
}

void free_block(std::uint8_t* block) {
  if (block != nullptr) HeapFree(win32::block_pool(), 0, block);
}

}  // namespace vop
