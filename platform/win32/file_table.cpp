// The table of open files, so that the end of the process closes whatever
// is still open. The console-close event may empty it from another thread,
// so each slot is taken over atomically and a handle is closed only once.
#include <atomic>

#include "platform/files.h"
#include "platform/win32/win32_services.h"

namespace vop {
namespace win32 {
namespace {

constexpr int table_size = 16;
std::atomic<HANDLE> open_files[table_size];

}  // namespace

void reset_file_table() {
  for (auto& slot : open_files) slot = nullptr;
}

file_id enter_file(HANDLE handle) {
  for (int i = 0; i < table_size; ++i) {
    HANDLE empty = nullptr;
    if (open_files[i].compare_exchange_strong(empty, handle)) return i;
  }
  CloseHandle(handle);
  return no_file;
}

HANDLE file_handle(file_id file) {
  if (file < 0 || file >= table_size) return INVALID_HANDLE_VALUE;
  HANDLE handle = open_files[file].load();
  return handle != nullptr ? handle : INVALID_HANDLE_VALUE;
}

bool close_entered_file(file_id file) {
  if (file < 0 || file >= table_size) return false;
  HANDLE handle = open_files[file].exchange(nullptr);
  return handle != nullptr && CloseHandle(handle) != 0;
}

bool write_all(HANDLE handle, const std::uint8_t* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t rest = count - done;
    const DWORD piece = rest > 0x40000000 ? 0x40000000 : static_cast<DWORD>(rest);
    DWORD written = 0;
    if (!WriteFile(handle, data + done, piece, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace win32

void close_file(file_id file) { win32::close_entered_file(file); }

void close_all_files() {
  for (file_id file = 0; file < win32::table_size; ++file) win32::close_entered_file(file);
}

}  // namespace vop
