// The pool is a heap of its own; larger blocks are virtual memory, on large
// pages where this user holds the privilege for them.
#include <cstdint>

#include "platform/backend_common.h"
#include "platform/win32/backend.h"
#include "platform/win32/system_calls.h"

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

namespace {

// The system hands out virtual memory in steps of this size.
constexpr std::int64_t allocation_step = 64 * 1024;
// ...and commits it a page at a time.
constexpr std::int64_t page_step = 4096;

std::int64_t rounded_up(std::int64_t bytes, std::int64_t step) { return (bytes + step - 1) / step * step; }

using open_token_call = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using lookup_privilege_call = BOOL(WINAPI*)(LPCSTR, LPCSTR, PLUID);
using adjust_privileges_call = BOOL(WINAPI*)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD);

template <class Call>
Call security_call(HMODULE security, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(security, name)));
}

// Large pages need the lock-memory privilege switched on in the process's
// token, which only a user who holds it can do. The calls come from the
// security library, loaded only for this question.
bool lock_memory_privilege_enabled() {
  HMODULE security = LoadLibraryA("advapi32.dll");
  if (security == nullptr) return false;
  const auto open_token = security_call<open_token_call>(security, "OpenProcessToken");
  const auto lookup = security_call<lookup_privilege_call>(security, "LookupPrivilegeValueA");
  const auto adjust = security_call<adjust_privileges_call>(security, "AdjustTokenPrivileges");
  bool enabled = false;
  HANDLE token = nullptr;
  if (open_token != nullptr && lookup != nullptr && adjust != nullptr &&
      open_token(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The call succeeds also when the privilege is not held; only the last
    // error tells.
    enabled = lookup(nullptr, "SeLockMemoryPrivilege", &wanted.Privileges[0].Luid) &&
              adjust(token, FALSE, &wanted, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
  }
  FreeLibrary(security);
  return enabled;
}

// The large page size when large pages can be had, else 0; asked once.
std::int64_t large_page_size() {
  static std::int64_t size = -1;
  if (size < 0) {
    const SIZE_T minimum = GetLargePageMinimum();
    size = minimum > 0 && lock_memory_privilege_enabled() ? static_cast<std::int64_t>(minimum) : 0;
  }
  return size;
}

}  // namespace

void* pool_take(std::int64_t bytes, bool zero_filled) {
  HANDLE pool = win32::block_pool();
  if (pool == nullptr) return nullptr;
  return win32::sys.heap_alloc(pool, zero_filled ? HEAP_ZERO_MEMORY : 0, static_cast<SIZE_T>(bytes));
}

void* pool_resize(void* base, std::int64_t bytes) {
  return win32::sys.heap_realloc(win32::block_pool(), 0, base, static_cast<SIZE_T>(bytes));
}

void pool_release(void* base) { HeapFree(win32::block_pool(), 0, base); }

void* system_take(std::int64_t bytes, std::int64_t& length) {
  if (const std::int64_t page = large_page_size(); page > 0) {
    length = rounded_up(bytes, page);
    void* base = win32::sys.virtual_alloc(nullptr, static_cast<SIZE_T>(length),
                                          MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
    // Large pages can run short even with the privilege (memory too broken up).
    if (base != nullptr) return base;
  }
  length = rounded_up(bytes, allocation_step);
  return win32::sys.virtual_alloc(nullptr, static_cast<SIZE_T>(length), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Virtual memory cannot grow where it is; within what was taken, a block
// needs nothing new.
void* system_resize(void* base, std::int64_t old_length, std::int64_t bytes, std::int64_t& length) {
  length = old_length;
  return bytes <= old_length ? base : nullptr;
}

// Reserved address space holds no memory until a part of it is committed,
// which is all the system charges for; large pages cannot be had that way.
void* system_reserve(std::int64_t bytes, std::int64_t& length) {
  length = rounded_up(bytes, allocation_step);
  return win32::sys.virtual_alloc(nullptr, static_cast<SIZE_T>(length), MEM_RESERVE, PAGE_NOACCESS);
}

bool system_use(void* base, std::int64_t from, std::int64_t to) {
  const std::int64_t start = from / page_step * page_step;
  const std::int64_t end = rounded_up(to, page_step);
  return win32::sys.virtual_alloc(static_cast<std::uint8_t*>(base) + start, static_cast<SIZE_T>(end - start),
                                  MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void system_release(void* base, std::int64_t) { VirtualFree(base, 0, MEM_RELEASE); }

}  // namespace vop
