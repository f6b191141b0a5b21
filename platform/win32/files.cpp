#include "platform/files.h"

#include <atomic>
#include <string>

#include "platform/backend_common.h"
#include "platform/win32/backend.h"

// The table of open files, so that the end of the process closes whatever
// is still open. The console-close event may empty it from another thread,
// so each slot is taken over atomically and a handle is closed only once.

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
  sys.close_handle(handle);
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
  return handle != nullptr && sys.close_handle(handle) != 0;
}

std::int64_t write_fully(HANDLE handle, const std::uint8_t* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const auto piece = static_cast<DWORD>(transfer_size(count - done));
    DWORD written = 0;
    if (!sys.write_file(handle, data + done, piece, &written, nullptr) || written == 0) break;
    done += written;
  }
  return done;
}

bool wrote_everything(HANDLE handle, const std::uint8_t* data, std::int64_t count) {
  const std::int64_t wanted = count > 0 ? count : 0;
  return write_fully(handle, data, wanted) == wanted;
}

std::int64_t read_fully(HANDLE handle, std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const auto piece = static_cast<DWORD>(transfer_size(count - done));
    DWORD got = 0;
    if (!sys.read_file(handle, buffer + done, piece, &got, nullptr)) return read_failed;
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace win32

void close_file(file_id file) { win32::close_entered_file(file); }

void close_all_files() {
  for (file_id file = 0; file < win32::table_size; ++file) win32::close_entered_file(file);
}

}  // namespace vop

// Opening, reading and seeking the infile, and the tests by name that the
// infile and outfile checks ask.

namespace vop {
namespace {

bool has_wildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The first entry a search for the name finds; false when there is none.
bool find_entry(const std::string& name, WIN32_FIND_DATAA& entry) {
  HANDLE search = win32::sys.find_first_file(name.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

HANDLE open_existing_for_reading(const std::string& name) {
  // A directory does not open without backup semantics, so it fails here
  // like a missing file.
  return win32::sys.create_file(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

file_id open_for_reading(const std::string& name) {
  if (name.empty()) return no_file;
  HANDLE handle = open_existing_for_reading(name);
  if (handle == INVALID_HANDLE_VALUE) return no_file;
  return win32::enter_file(handle);
}

std::int64_t read_file(file_id file, std::uint8_t* buffer, std::int64_t count) {
  HANDLE handle = win32::file_handle(file);
  if (handle == INVALID_HANDLE_VALUE || buffer == nullptr) return read_failed;
  return win32::read_fully(handle, buffer, count);
}

bool seek_file(file_id file, std::int64_t offset) {
  HANDLE handle = win32::file_handle(file);
  if (handle == INVALID_HANDLE_VALUE || offset < 0) return false;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return win32::sys.set_file_pointer(handle, distance, nullptr, FILE_BEGIN) != 0;
}

std::int64_t size_by_name(const std::string& name) {
  WIN32_FIND_DATAA entry;
  if (name.empty() || has_wildcard(name) || !find_entry(name, entry)) return -1;
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<std::int64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

bool directory_exists(const std::string& directory_part) {
  std::string search = directory_part;
  if (!search.empty() && search.back() != '\\') search += '\\';
  search += "*.*";
  // A search path that does not fit the system's 260-byte path limit counts
  // as a directory that is not there; it is never cut short.
  if (search.size() >= MAX_PATH) return false;

  WIN32_FIND_DATAA entry;
  HANDLE found = win32::sys.find_first_file(search.c_str(), &entry);
  if (found != INVALID_HANDLE_VALUE) {
    FindClose(found);
    return true;
  }
  // An existing directory in which nothing matched.
  return GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool file_entry_exists(const std::string& name) {
  if (name.empty()) return false;
  // An entry that another process holds without read sharing, or that this
  // user may not read, is still there.
  WIN32_FIND_DATAA entry;
  if (!has_wildcard(name) && find_entry(name, entry) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return true;
  }
  // Devices such as NUL have no directory entry but open.
  HANDLE handle = open_existing_for_reading(name);
  if (handle == INVALID_HANDLE_VALUE) return false;
  win32::sys.close_handle(handle);
  return true;
}

}  // namespace vop
