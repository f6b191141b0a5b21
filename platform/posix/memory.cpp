// The pool is the C heap; larger blocks are anonymous mappings aligned to
// huge pages and marked for them, so that filling one costs a page fault per
// 2 MiB instead of one per 4 KiB.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "platform/backend_common.h"
#include "platform/posix/system_calls.h"

namespace vop {
namespace {

constexpr std::int64_t huge_page = std::int64_t{2} << 20;
// The smallest page the system hands out; access is changed in whole pages.
constexpr std::int64_t page = 4096;

std::int64_t whole_huge_pages(std::int64_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

void ask_for_huge_pages(void* at, std::int64_t length) {
#if defined(MADV_HUGEPAGE)
  sys.madvise(at, static_cast<std::size_t>(length), MADV_HUGEPAGE);
#else
  static_cast<void>(at);
  static_cast<void>(length);
#endif
}

// length bytes of anonymous memory starting on a huge page boundary, or
// nullptr.
void* aligned_mapping(std::int64_t length, int protection) {
  // One huge page more than needed, so that an aligned start can be cut out.
  const std::int64_t reserved = length + huge_page;
  void* raw = sys.mmap(nullptr, static_cast<std::size_t>(reserved), protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto raw_at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (raw_at + huge_page - 1) / huge_page * huge_page;
  const auto before = static_cast<std::int64_t>(aligned - raw_at);
  if (before > 0) sys.munmap(raw, static_cast<std::size_t>(before));
  if (reserved - before > length)
    sys.munmap(reinterpret_cast<void*>(aligned + length), static_cast<std::size_t>(reserved - before - length));
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* pool_take(std::int64_t bytes, bool zero_filled) {
  return zero_filled ? sys.calloc(1, static_cast<std::size_t>(bytes)) : sys.malloc(static_cast<std::size_t>(bytes));
}

void* pool_resize(void* base, std::int64_t bytes) { return sys.realloc(base, static_cast<std::size_t>(bytes)); }

void pool_release(void* base) { std::free(base); }

void* system_take(std::int64_t bytes, std::int64_t& length) {
  length = whole_huge_pages(bytes);
  void* base = aligned_mapping(length, PROT_READ | PROT_WRITE);
  if (base != nullptr) ask_for_huge_pages(base, length);
  return base;
}

void* system_resize(void* base, std::int64_t old_length, std::int64_t bytes, std::int64_t& length) {
  length = whole_huge_pages(bytes);
  if (length == old_length) return base;
#if VOP_HAVE_MREMAP
  // The pages move without being copied; the growth is fresh, zero-filled
  // memory. Without the call the caller takes a new block and copies.
  void* moved =
      sys.mremap(base, static_cast<std::size_t>(old_length), static_cast<std::size_t>(length), MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  ask_for_huge_pages(moved, length);
  return moved;
#else
  return nullptr;
#endif
}

// The reservation is mapped without access, which the system does not count
// against its memory until a part of it is made writable; so a large one
// costs nothing where the system keeps strict account too.
void* system_reserve(std::int64_t bytes, std::int64_t& length) {
  length = whole_huge_pages(bytes);
  void* base = aligned_mapping(length, PROT_NONE);
  // A small input stays on small pages: a huge one would be cleared whole
  // for a few bytes.
  if (base != nullptr && length > huge_page) {
    ask_for_huge_pages(static_cast<std::uint8_t*>(base) + huge_page, length - huge_page);
  }
  return base;
}

// Made usable in whole huge pages: a huge page only part of which may be
// written is filled with small pages, and stays so once it is whole.
bool system_use(void* base, std::int64_t from, std::int64_t to) {
  const std::int64_t start = from / page * page;
  const std::int64_t end = whole_huge_pages(to);
  auto* at = static_cast<std::uint8_t*>(base) + start;
  return sys.mprotect(at, static_cast<std::size_t>(end - start), PROT_READ | PROT_WRITE) == 0;
}

void system_release(void* base, std::int64_t length) { sys.munmap(base, static_cast<std::size_t>(length)); }

}  // namespace vop
