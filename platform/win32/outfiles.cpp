// Writing the outfile piece by piece, so that no failure and no console
// event leaves it half-written or emptied:
// - a new or replaced outfile is written to a temporary file beside it,
//   which is moved over it only once complete;
// - where no such move can do (several hard links, a symbolic link, no
//   temporary file in the directory, a file the move cannot replace) the file
//   is written in place: the space for the new content is secured first, the
//   old bytes are kept in memory and put back when a later write fails, and
//   console events wait until the write is complete;
// - an append is cut back to the former size, or its file removed when this
//   run made it.
// The console-event thread and the end-of-program cleanup undo a half-done
// outfile the same way the failing step does.
#include "platform/outfiles.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/backend_common.h"
#include "platform/files.h"
#include "platform/win32/backend.h"

namespace vop {
namespace win32 {
namespace {

// How the outfile being written gets its content.
enum class route { none, temporary, new_file, in_place, append, device };

struct outfile_state {
  route way = route::none;
  outfile_mode mode = outfile_mode::create;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string name;
  std::int64_t length = 0;
  std::int64_t written = 0;
  // The temporary file, while there is one; removed unless it became the
  // outfile.
  std::string temporary;
  bool replaces = false;
  DWORD kept_attributes = 0;
  // In place and append: the size before the run, and what has changed.
  std::int64_t former_size = 0;
  bool created = false;
  bool extended = false;
  bool overwriting = false;
  // In place: the old bytes the new content overwrites, in memory or in a
  // file, and the temporary file being copied in when the move could not
  // replace the outfile.
  std::uint8_t* old_bytes = nullptr;
  HANDLE old_file = INVALID_HANDLE_VALUE;  // where memory was short
  HANDLE copy_source = INVALID_HANDLE_VALUE;
  std::int64_t old_count = 0;
  bool events_held = false;
};

outfile_state current;

// Every step on the outfile runs inside the guard, so the console-event
// thread finds it between steps. An in-place write keeps the guard from its
// first overwrite to its end, so an event waits for the write to complete.
CRITICAL_SECTION guard;

// Set by the console-event thread before it waits for the guard, so that
// the main thread does not take the guard again ahead of it.
std::atomic<bool> event_arrived{false};

class guarded_step {
 public:
  guarded_step() {
    yield_to_console_event();
    EnterCriticalSection(&guard);
  }
  ~guarded_step() { LeaveCriticalSection(&guard); }
  guarded_step(const guarded_step&) = delete;
  guarded_step& operator=(const guarded_step&) = delete;
};

void hold_events() {
  if (current.events_held) return;
  EnterCriticalSection(&guard);
  current.events_held = true;
}

void release_events() {
  if (!current.events_held) return;
  current.events_held = false;
  LeaveCriticalSection(&guard);
}

// A range far beyond any data, locked by every run that writes a file where
// it stands: concurrent runs take turns, while readers are not held up.
constexpr DWORD lock_offset_high = 0x40000000u;

bool take_turn(HANDLE handle) {
  OVERLAPPED where{};
  where.OffsetHigh = lock_offset_high;
  if (sys.lock_file(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where)) return true;
  // A file system without locks leaves nothing to take turns on.
  const DWORD error = GetLastError();
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

bool seek_to(HANDLE handle, std::int64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return sys.set_file_pointer(handle, distance, nullptr, FILE_BEGIN) != 0;
}

bool cut_to(HANDLE handle, std::int64_t size) { return seek_to(handle, size) && sys.set_end_of_file(handle) != 0; }

bool size_of(HANDLE handle, std::int64_t& size) {
  LARGE_INTEGER answer;
  if (!sys.get_file_size(handle, &answer)) return false;
  size = answer.QuadPart;
  return true;
}

bool disk_full(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

bool name_taken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

void close_outfile_handle() {
  if (current.handle != INVALID_HANDLE_VALUE) sys.close_handle(current.handle);
  current.handle = INVALID_HANDLE_VALUE;
}

// Virus scanners and indexers hold a fresh file for a moment, so a sharing
// or access violation is retried a few times with growing delays.
template <typename Attempt>
bool retried(Attempt attempt) {
  DWORD delay = 10;
  for (int round = 0;; ++round) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || round == 5) return false;
    Sleep(delay);
    delay *= 2;
    SetLastError(error);
  }
}

// Another run appending to the outfile or writing it where it stands has it
// open to itself until its output is complete, so an open that meets it
// waits its turn: it is tried again with growing delays, for at most
// turn_wait_ms in all, which lets a queue of such runs, each with some
// megabytes of output, go through one after the other on a slow machine. A
// file held longer counts as refused. Console events get in between the
// tries. Without -o or -a the name is taken whoever holds it, so nothing is
// waited for.
constexpr DWORD turn_wait_ms = 20000;
constexpr DWORD longest_turn_delay_ms = 250;

template <typename Open>
HANDLE open_in_turn(Open open) {
  DWORD delay = 10;
  for (DWORD waited = 0;; waited += delay) {
    const HANDLE handle = open();
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
        current.mode == outfile_mode::create || waited >= turn_wait_ms) {
      return handle;
    }
    LeaveCriticalSection(&guard);
    Sleep(delay);
    yield_to_console_event();
    EnterCriticalSection(&guard);
    delay = std::min(delay * 2, longest_turn_delay_ms);
  }
}

// A name that is gone already needs no removing.
bool remove_file(const std::string& name) {
  return retried([&] { return sys.delete_file(name.c_str()) != 0; }) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// An undo step the system refuses is tried again a few times: there is
// nothing else left to do for the outfile.
constexpr int undo_attempts = 3;

template <typename Step>
void undo(Step step) {
  for (int attempt = 0; attempt < undo_attempts && !step(); ++attempt) {
  }
}

bool move_over(const std::string& from, const std::string& to, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return retried([&] { return sys.move_file(from.c_str(), to.c_str(), flags) != 0; });
}

// Copies count bytes from the position of one file to that of another.
bool copy_bytes(HANDLE from, HANDLE to, std::int64_t count) {
  static std::uint8_t piece[64 * 1024];
  for (std::int64_t at = 0; at < count;) {
    const std::int64_t step = count - at < std::int64_t{sizeof piece} ? count - at : sizeof piece;
    if (read_fully(from, piece, step) != step || !wrote_everything(to, piece, step)) return false;
    at += step;
  }
  return true;
}

bool write_back_old_bytes() {
  if (!seek_to(current.handle, 0)) return false;
  if (current.old_bytes != nullptr) return wrote_everything(current.handle, current.old_bytes, current.old_count);
  return seek_to(current.old_file, 0) && copy_bytes(current.old_file, current.handle, current.old_count);
}

// Writes the kept old bytes back and gives the file its former size; after a
// failure there is nothing more to try.
void put_back_old_content() {
  if (current.overwriting && current.old_count > 0) undo(write_back_old_bytes);
  if (current.overwriting || current.extended) undo([] { return cut_to(current.handle, current.former_size); });
}

// What is left once the outfile is complete or undone: the temporary file
// removed unless it became the outfile, the kept bytes released, the events
// let through.
void finish_outfile() {
  if (current.copy_source != INVALID_HANDLE_VALUE) sys.close_handle(current.copy_source);
  // The file of the old bytes goes with its handle.
  if (current.old_file != INVALID_HANDLE_VALUE) sys.close_handle(current.old_file);
  if (!current.temporary.empty()) undo([] { return remove_file(current.temporary); });
  if (current.old_bytes != nullptr) VirtualFree(current.old_bytes, 0, MEM_RELEASE);
  release_events();
  current = outfile_state{};
}

// The outfile as it was before the run: whatever the route changed is undone,
// the temporary file removed.
void abandon_outfile() {
  switch (current.way) {
    case route::none:
    case route::temporary:
    case route::device:
      close_outfile_handle();
      break;
    case route::new_file:
      close_outfile_handle();
      undo([] { return remove_file(current.name); });
      break;
    case route::in_place:
      put_back_old_content();
      close_outfile_handle();
      break;
    case route::append:
      if (current.created) {
        close_outfile_handle();
        undo([] { return remove_file(current.name); });
      } else {
        if (current.extended) undo([] { return cut_to(current.handle, current.former_size); });
        close_outfile_handle();
      }
      break;
  }
  finish_outfile();
}

write_outcome fail(write_outcome outcome) {
  abandon_outfile();
  return outcome;
}

// What a look at the outfile tells the replacement.
enum class outfile_kind { absent, plain_file, in_place, device, read_only, refused };

// The system refuses to write a read-only file, also to an administrator;
// the attribute is asked for itself where an emulation lets the open pass.
bool read_only(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The path of the file the handle is open on, every link on the way
// resolved, in the form the A calls take; empty when the system cannot tell.
std::string final_path(HANDLE handle) {
  char path[MAX_PATH];
  const DWORD length = sys.get_final_path(handle, path, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= MAX_PATH) return std::string();
  const std::string text(path, length);
  if (text.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + text.substr(8);
  if (text.rfind("\\\\?\\", 0) == 0) return text.substr(4);
  return text;
}

// Opening with write access answers whether the outfile may be replaced at
// all (read-only, a directory, a sharing conflict, no permission), without
// changing it. A file that can be replaced is named by its resolved path in
// target, so that a symbolic link stays and the file it points to is
// replaced, from that path only. A device stays open in device_handle.
outfile_kind inspect_outfile(const std::string& name, DWORD& attributes, std::string& target, HANDLE& device_handle) {
  HANDLE probe = open_in_turn([&] {
    return sys.create_file(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  });
  if (probe == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? outfile_kind::absent : outfile_kind::refused;
  }
  SetLastError(NO_ERROR);
  const DWORD type = sys.get_file_type(probe);
  if (type != FILE_TYPE_DISK && !(type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)) {
    // A device or a pipe: nothing to rename over, and no old content to keep.
    device_handle = probe;
    return outfile_kind::device;
  }
  outfile_kind kind = outfile_kind::refused;
  BY_HANDLE_FILE_INFORMATION info;
  if (type == FILE_TYPE_DISK && sys.get_file_information(probe, &info)) {
    attributes = info.dwFileAttributes;
    const std::string resolved = info.nNumberOfLinks > 1 ? std::string() : final_path(probe);
    if (read_only(info)) {
      kind = outfile_kind::read_only;
    } else if (resolved.empty()) {
      // Moving a file over one of several hard links would split it off
      // from the others; a path the system cannot tell is written where it
      // stands rather than guessed.
      kind = outfile_kind::in_place;
    } else {
      kind = outfile_kind::plain_file;
      target = resolved;
    }
  }
  sys.close_handle(probe);
  return kind;
}

// The directory part of the outfile as the user typed it, with its
// separator; empty for the current directory.
std::string directory_of(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}

// A new, empty file beside the outfile, or INVALID_HANDLE_VALUE (with the
// system's error) when none can be made there. One that is only to hold
// bytes for a while is opened for reading too and goes when it is closed.
HANDLE create_temp_file(const std::string& outfile, std::string& temp_name, bool gone_when_closed = false) {
  static unsigned serial = 0;
  const std::string directory = directory_of(outfile);
  const DWORD process = GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "~vop%lx-%u.tmp", static_cast<unsigned long>(process), ++serial);
    temp_name = directory + tail;
    if (temp_name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      break;
    }
    HANDLE handle = gone_when_closed ? sys.create_file(temp_name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr)
                                     : sys.create_file(temp_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || !name_taken(GetLastError())) return handle;
  }
  temp_name.clear();
  return INVALID_HANDLE_VALUE;
}

// Zeros written past the old end give the new content its room, so that a
// full disk shows before the first old byte is overwritten (setting the end
// of the file alone leaves a hole that the system fills only later).
bool secure_space() {
  if (current.length <= current.former_size) return true;
  static const std::uint8_t zeros[64 * 1024] = {};
  current.extended = true;
  if (!seek_to(current.handle, current.former_size)) return false;
  for (std::int64_t at = current.former_size; at < current.length;) {
    const std::int64_t piece = current.length - at < std::int64_t{sizeof zeros} ? current.length - at : sizeof zeros;
    if (!wrote_everything(current.handle, zeros, piece)) return false;
    at += piece;
  }
  return true;
}

// Keeps the old bytes the new content will overwrite: in memory, or where
// memory is short in a file beside the outfile that goes when it is closed.
bool keep_old_bytes(bool readable) {
  const std::int64_t count = current.length < current.former_size ? current.length : current.former_size;
  if (count == 0) return true;
  // Old content this user may not read cannot be kept, so it is not
  // overwritten either.
  if (!readable) return false;
  current.old_count = count;
  if (!seek_to(current.handle, 0)) return false;
  void* block = sys.virtual_alloc(nullptr, static_cast<SIZE_T>(count), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (block != nullptr) {
    current.old_bytes = static_cast<std::uint8_t*>(block);
    return read_fully(current.handle, current.old_bytes, count) == count;
  }
  std::string name;
  current.old_file = create_temp_file(current.name, name, true);
  return current.old_file != INVALID_HANDLE_VALUE && copy_bytes(current.handle, current.old_file, count);
}

// The existing outfile written where it stands.
write_outcome open_in_place() {
  bool readable = true;
  HANDLE handle = open_in_turn([&] {
    readable = true;
    HANDLE opened = sys.create_file(current.name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened != INVALID_HANDLE_VALUE) return opened;
    readable = false;
    return sys.create_file(current.name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  });
  if (handle == INVALID_HANDLE_VALUE) return write_outcome::cannot_create;
  current.way = route::in_place;
  current.handle = handle;
  if (!take_turn(handle) || !size_of(handle, current.former_size) || !keep_old_bytes(readable) || !secure_space() ||
      !seek_to(handle, 0)) {
    return fail(write_outcome::cannot_write);
  }
  hold_events();
  current.overwriting = true;
  return write_outcome::written;
}

// A new outfile made under its own name, where no temporary file can be
// made beside it.
write_outcome open_new_file() {
  HANDLE handle = sys.create_file(current.name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const bool taken = name_taken(GetLastError());
    return taken && current.mode == outfile_mode::create ? write_outcome::already_exists : write_outcome::cannot_create;
  }
  current.way = route::new_file;
  current.handle = handle;
  return write_outcome::written;
}

// The attributes a replaced file keeps; the temporary file is new and has
// none of them.
constexpr DWORD kept_attribute_mask =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

write_outcome open_replacement() {
  DWORD attributes = 0;
  HANDLE device = INVALID_HANDLE_VALUE;
  std::string target = current.name;
  const outfile_kind kind = inspect_outfile(current.name, attributes, target, device);
  current.name = target;
  // Without -o a file that appeared since the check is not replaced.
  const bool create_mode = current.mode == outfile_mode::create;
  switch (kind) {
    case outfile_kind::refused:
      return write_outcome::cannot_create;
    case outfile_kind::read_only:
      return create_mode ? write_outcome::already_exists : write_outcome::cannot_create;
    case outfile_kind::device:
      current.way = route::device;
      current.handle = device;
      return write_outcome::written;
    case outfile_kind::in_place:
      return create_mode ? write_outcome::already_exists : open_in_place();
    case outfile_kind::plain_file:
      if (create_mode) return write_outcome::already_exists;
      break;
    case outfile_kind::absent:
      break;
  }
  const bool existing = kind == outfile_kind::plain_file;
  std::string temp_name;
  HANDLE handle = create_temp_file(current.name, temp_name);
  if (handle == INVALID_HANDLE_VALUE) {
    // A full disk has no room for the file in place either.
    if (disk_full(GetLastError())) return existing ? write_outcome::cannot_write : write_outcome::cannot_create;
    return existing ? open_in_place() : open_new_file();
  }
  current.way = route::temporary;
  current.handle = handle;
  current.temporary = temp_name;
  current.replaces = existing;
  current.kept_attributes = attributes & kept_attribute_mask;
  return write_outcome::written;
}

write_outcome open_append() {
  HANDLE handle = open_in_turn([] {
    return sys.create_file(current.name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  });
  if (handle == INVALID_HANDLE_VALUE) return write_outcome::cannot_create;
  current.created = GetLastError() != ERROR_ALREADY_EXISTS;
  current.way = route::append;
  current.handle = handle;
  SetLastError(NO_ERROR);
  const DWORD type = sys.get_file_type(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return fail(write_outcome::cannot_write);
  if (type != FILE_TYPE_DISK) {
    // A device or a pipe takes the output as it comes; there is nothing to
    // cut back.
    current.way = route::device;
    return write_outcome::written;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!current.created) {
    if (!sys.get_file_information(handle, &info)) return fail(write_outcome::cannot_write);
    if (read_only(info)) return fail(write_outcome::cannot_create);
  }
  // From here until the end of the append, whatever follows the former size
  // is this run's and is cut off on failure.
  if (!take_turn(handle) || !size_of(handle, current.former_size) || !seek_to(handle, current.former_size)) {
    return fail(write_outcome::cannot_write);
  }
  current.extended = true;
  return write_outcome::written;
}

// The complete output of an in-place write: the old tail beyond it cut off.
write_outcome commit_in_place() {
  if (current.length < current.former_size && !cut_to(current.handle, current.length)) {
    return fail(write_outcome::cannot_write);
  }
  // Every byte is in the file; closing cannot take it back.
  close_outfile_handle();
  finish_outfile();
  return write_outcome::written;
}

// The move cannot replace the outfile (another program holds it open
// without letting it be renamed over), but the file may still be written:
// the complete output is copied from the temporary file into it in place.
write_outcome copy_in_place() {
  current.copy_source = sys.create_file(current.temporary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (current.copy_source == INVALID_HANDLE_VALUE) return fail(write_outcome::cannot_create);
  const write_outcome opened = open_in_place();
  if (opened != write_outcome::written) return fail(opened);
  if (!copy_bytes(current.copy_source, current.handle, current.length)) return fail(write_outcome::cannot_write);
  return commit_in_place();
}

// The complete output in the temporary file, moved over the outfile's name.
write_outcome commit_temporary() {
  const bool closed = sys.close_handle(current.handle) != 0;
  current.handle = INVALID_HANDLE_VALUE;
  if (!closed) return fail(write_outcome::cannot_write);
  if (current.kept_attributes != 0 && !sys.set_file_attributes(current.temporary.c_str(), current.kept_attributes)) {
    return fail(write_outcome::cannot_write);
  }
  if (move_over(current.temporary, current.name, current.replaces)) {
    current.temporary.clear();
    finish_outfile();
    return write_outcome::written;
  }
  const DWORD error = GetLastError();
  if (current.replaces && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)) return copy_in_place();
  if (!current.replaces && name_taken(error) && current.mode == outfile_mode::create) {
    return fail(write_outcome::already_exists);
  }
  return fail(write_outcome::cannot_create);
}

// A close that fails after an append leaves the system's word on the data
// in doubt, so the output comes off again through a fresh handle.
write_outcome commit_append() {
  if (sys.close_handle(current.handle)) {
    current.handle = INVALID_HANDLE_VALUE;
    finish_outfile();
    return write_outcome::written;
  }
  current.handle = INVALID_HANDLE_VALUE;
  if (!current.created) {
    undo([] {
      current.handle = sys.create_file(current.name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
      return current.handle != INVALID_HANDLE_VALUE;
    });
  }
  return fail(write_outcome::cannot_write);
}

// A new file made in place goes again when its close fails; a device has
// nothing to take back.
write_outcome commit_direct() {
  const bool closed = sys.close_handle(current.handle) != 0;
  current.handle = INVALID_HANDLE_VALUE;
  if (!closed) return fail(write_outcome::cannot_write);
  finish_outfile();
  return write_outcome::written;
}

// The piece written, not more than was announced; nothing is given up here.
bool put_piece(const std::uint8_t* data, std::int64_t count) {
  if (count < 0 || count > current.length - current.written) return false;
  if (!wrote_everything(current.handle, data, count)) return false;
  current.written += count;
  return true;
}

}  // namespace

void start_outfile_guard() {
  static bool started = false;
  if (started) return;
  InitializeCriticalSection(&guard);
  started = true;
}

void undo_unfinished_outfile() {
  // Taken for good: the process is ending, and nothing may start on the
  // outfile after it has been put back.
  EnterCriticalSection(&guard);
  abandon_outfile();
}

void take_console_event() {
  event_arrived = true;
  undo_unfinished_outfile();
}

void as_outfile_step(void (*step)()) {
  guarded_step guarded;
  step();
}

void yield_to_console_event() {
  // The handler ends the process once it has the guard. An in-place write
  // holds the guard until it is complete, so it is never stopped here.
  if (event_arrived && !current.events_held) Sleep(INFINITE);
}

}  // namespace win32

using win32::current;
using win32::route;

write_outcome open_outfile(const std::string& name, outfile_mode mode, std::int64_t length) {
  return open_outfile(describe_outfile(name, mode), length);
}

write_outcome open_outfile(const outfile_description& outfile, std::int64_t length) {
  win32::guarded_step step;
  win32::abandon_outfile();
  // A console event before the first console line must find the outfile
  // put back too.
  win32::register_console_event_handler();
  // Windows writes some outfiles in place only once the temporary file is
  // written, so the length is always needed first.
  if (length == length_unknown) return write_outcome::length_needed;
  if (length < 0) return write_outcome::cannot_write;
  current.name = outfile.name;
  current.mode = outfile.mode;
  current.length = length;
  const write_outcome outcome = outfile.mode == outfile_mode::append ? win32::open_append() : win32::open_replacement();
  if (outcome != write_outcome::written) win32::abandon_outfile();
  return outcome;
}

write_outcome write_outfile(const std::uint8_t* data, std::int64_t count) {
  win32::guarded_step step;
  if (current.way == route::none) return write_outcome::cannot_write;
  if (!win32::put_piece(data, count)) return win32::fail(write_outcome::cannot_write);
  return write_outcome::written;
}

// The guard keeps the console-event thread from putting the outfile back
// while the writer's thread is inside this write, and the writer from
// starting another once it has.
bool write_outfile_piece(const std::uint8_t* data, std::int64_t count) {
  win32::guarded_step step;
  return current.way != route::none && win32::put_piece(data, count);
}

write_outcome close_outfile() {
  win32::guarded_step step;
  if (current.way == route::none) return write_outcome::cannot_write;
  if (current.written != current.length) return win32::fail(write_outcome::cannot_write);
  switch (current.way) {
    case route::temporary:
      return win32::commit_temporary();
    case route::in_place:
      return win32::commit_in_place();
    case route::append:
      return win32::commit_append();
    case route::new_file:
    case route::device:
    case route::none:
      break;
  }
  return win32::commit_direct();
}

void abandon_outfile() {
  win32::guarded_step step;
  win32::abandon_outfile();
}

bool outfile_hidden() { return current.way == route::temporary; }

// Every outfile here is opened for a known length, so the data is always
// looked at whole before it; whatever is written is put back at the end of
// the program, whichever way it goes.
outfile_description describe_outfile(const std::string& name, outfile_mode mode) {
  outfile_description outfile;
  outfile.name = name;
  outfile.mode = mode;
  outfile.path = name;
  outfile.resolved = true;
  outfile.exists = file_entry_exists(name);
  outfile.can_be_taken_back = true;
  outfile.length_needed_first = true;
  return outfile;
}

}  // namespace vop
