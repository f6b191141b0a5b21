// Writing the outfile: appending with a cut-back on failure, and replacing
// through a temporary file that is moved over the outfile only once it is
// complete.
#include "platform/outfiles.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/win32/backend.h"

namespace vop {
namespace win32 {
namespace {

// The console-event thread reads the name, so it lives in static storage
// and is published by the flag.
char pending_name[MAX_PATH];
std::atomic<bool> pending{false};

}  // namespace

void set_pending_outfile(const char* name) {
  std::strncpy(pending_name, name, MAX_PATH - 1);
  pending_name[MAX_PATH - 1] = '\0';
  pending = true;
}

bool withdraw_pending_outfile() { return pending.exchange(false); }

void remove_pending_outfile() {
  if (withdraw_pending_outfile()) DeleteFileA(pending_name);
}

}  // namespace win32

namespace {

// What a look at an existing outfile tells the replacement.
enum class outfile_kind { absent, plain_file, write_in_place, not_writable, read_only };

// The system refuses to write a read-only file, also to an administrator;
// the attribute is asked for itself where an emulation lets the open pass.
bool read_only(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The open handle describes the file a link points to; the directory entry
// describes the link itself.
bool is_link(const std::string& name) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(name.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Opening with write access answers whether the plain create could replace
// the file at all (read-only, a directory, a sharing conflict, no
// permission), without changing it.
outfile_kind inspect_outfile(const std::string& name, DWORD& attributes) {
  HANDLE probe =
      CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? outfile_kind::absent : outfile_kind::not_writable;
  }
  outfile_kind kind = outfile_kind::plain_file;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(probe) != FILE_TYPE_DISK || !GetFileInformationByHandle(probe, &info)) {
    // A device or a pipe: it cannot be renamed over.
    kind = outfile_kind::write_in_place;
  } else {
    attributes = info.dwFileAttributes;
    if (read_only(info)) {
      kind = outfile_kind::read_only;
    } else if (info.nNumberOfLinks > 1 || is_link(name)) {
      // Renaming over one of several hard links would split it off from the
      // others, and over a symbolic link would replace the link instead of
      // the file it points to.
      kind = outfile_kind::write_in_place;
    }
  }
  CloseHandle(probe);
  return kind;
}

// The directory part of the outfile as the user typed it, with its
// separator; empty for the current directory.
std::string directory_of(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}

// A new, empty file beside the outfile, or INVALID_HANDLE_VALUE when none can
// be made there. Deletion is shared so that a console event can remove it
// while it is still open.
HANDLE create_temp_file(const std::string& outfile, std::string& temp_name) {
  static unsigned serial = 0;
  const std::string directory = directory_of(outfile);
  const DWORD process = GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "~vop%lx-%u.tmp", static_cast<unsigned long>(process), ++serial);
    temp_name = directory + tail;
    if (temp_name.size() >= MAX_PATH) return INVALID_HANDLE_VALUE;
    HANDLE handle = CreateFileA(temp_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Virus scanners and indexers hold a fresh file for a moment, so a sharing
// or access violation is retried a few times with growing delays.
bool move_over(const std::string& from, const std::string& to) {
  DWORD delay = 10;
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 5) return false;
    Sleep(delay);
    delay *= 2;
  }
}

// The plain create: the file emptied and written where it is.
write_outcome write_in_place(const std::string& name, const std::uint8_t* data, std::int32_t length) {
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // An existing file that may be written but not read.
    handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return write_outcome::cannot_create;
  const file_id file = win32::enter_file(handle);
  if (file == no_file) return write_outcome::cannot_create;
  const bool written = win32::wrote_everything(handle, data, length);
  const bool closed = win32::close_entered_file(file);
  return written && closed ? write_outcome::written : write_outcome::cannot_write;
}

// The attributes a replaced file keeps; the temporary file is new and has
// none of them.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

write_outcome replace_file(const std::string& name, const std::uint8_t* data, std::int32_t length) {
  DWORD attributes = 0;
  switch (inspect_outfile(name, attributes)) {
    case outfile_kind::read_only:
      return write_outcome::cannot_create;
    case outfile_kind::not_writable:
      // The plain create decides, and fails where it would have failed.
    case outfile_kind::write_in_place:
      return write_in_place(name, data, length);
    case outfile_kind::absent:
    case outfile_kind::plain_file:
      break;
  }

  std::string temp_name;
  HANDLE handle = create_temp_file(name, temp_name);
  if (handle == INVALID_HANDLE_VALUE) return write_in_place(name, data, length);
  win32::set_pending_outfile(temp_name.c_str());
  // A console event ends the process before the first console line is
  // printed, too; the temporary file must go with it.
  win32::register_console_event_handler();

  const file_id file = win32::enter_file(handle);
  const bool written = file != no_file && win32::wrote_everything(handle, data, length);
  const bool closed = file != no_file && win32::close_entered_file(file);
  if (!written || !closed) {
    win32::remove_pending_outfile();
    return write_outcome::cannot_write;
  }
  if (attributes & kept_attributes) SetFileAttributesA(temp_name.c_str(), attributes & kept_attributes);
  if (!move_over(temp_name, name)) {
    win32::remove_pending_outfile();
    return write_outcome::cannot_create;
  }
  win32::withdraw_pending_outfile();
  return write_outcome::written;
}

namespace {

// Puts an appended file back to its former length.
void cut_back(HANDLE handle, std::uint64_t size) {
  LONG high = static_cast<LONG>(size >> 32);
  SetFilePointer(handle, static_cast<LONG>(size & 0xFFFFFFFF), &high, FILE_BEGIN);
  SetEndOfFile(handle);
}

}  // namespace

write_outcome append_file(const std::string& name, const std::uint8_t* data, std::int32_t length) {
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return write_outcome::cannot_create;
  const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  const file_id file = win32::enter_file(handle);
  if (file == no_file) return write_outcome::cannot_create;
  BY_HANDLE_FILE_INFORMATION info;
  if (!created && GetFileInformationByHandle(handle, &info) && read_only(info)) {
    win32::close_entered_file(file);
    return write_outcome::cannot_create;
  }

  DWORD size_high = 0;
  SetLastError(NO_ERROR);
  const DWORD size_low = GetFileSize(handle, &size_high);
  if (size_low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    win32::close_entered_file(file);
    if (created) DeleteFileA(name.c_str());
    return write_outcome::cannot_create;
  }
  const std::uint64_t former_size = (static_cast<std::uint64_t>(size_high) << 32) | size_low;
  LONG position_high = static_cast<LONG>(size_high);
  SetLastError(NO_ERROR);
  const DWORD position = SetFilePointer(handle, static_cast<LONG>(size_low), &position_high, FILE_BEGIN);
  const bool positioned = !(position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);

  if (positioned && win32::wrote_everything(handle, data, length)) {
    if (win32::close_entered_file(file)) return write_outcome::written;
    // The close failed after a complete write: the output comes off again.
    if (created) {
      DeleteFileA(name.c_str());
    } else {
      HANDLE again = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
      if (again != INVALID_HANDLE_VALUE) {
        cut_back(again, former_size);
        CloseHandle(again);
      }
    }
    return write_outcome::cannot_write;
  }
  if (!created) cut_back(handle, former_size);
  win32::close_entered_file(file);
  if (created) DeleteFileA(name.c_str());
  return write_outcome::cannot_write;
}

}  // namespace vop
