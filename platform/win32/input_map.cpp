// The input mapped instead of read. The infile is open with read sharing
// only, so no other program can shorten it while the mapping lasts; a view
// that still cannot be read in (a failing disk or network) raises an in-page
// error, which the fault filter turns into the can-not-read message. A
// mapped file cannot be replaced or emptied either, so this maps only where
// the outfile is another file; standard output is never written from a
// mapped input.
#include "platform/input_map.h"

#include "platform/memory.h"
#include "platform/win32/backend.h"
#include "platform/win32/system_calls.h"

namespace vop {
namespace {

void* view_base = nullptr;
SIZE_T view_bytes = 0;
std::string fault_text;

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// A missing outfile, or a file on disk other than the input; whatever cannot
// be told counts as the input.
bool outfile_is_another_file(const std::string& outfile, const BY_HANDLE_FILE_INFORMATION& input) {
  HANDLE probe = win32::sys.create_file(outfile.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  BY_HANDLE_FILE_INFORMATION entry{};
  const bool other = win32::sys.get_file_type(probe) == FILE_TYPE_DISK &&
                     win32::sys.get_file_information(probe, &entry) && !same_file(entry, input);
  win32::sys.close_handle(probe);
  return other;
}

}  // namespace

namespace win32 {

bool inside_mapped_input(const void* address) {
  const auto* at = static_cast<const std::uint8_t*>(address);
  const auto* base = static_cast<const std::uint8_t*>(view_base);
  return base != nullptr && at >= base && at < base + view_bytes;
}

std::string_view mapped_input_fault_message() { return fault_text; }

}  // namespace win32

const std::uint8_t* map_infile(file_id file, std::int64_t offset, std::int64_t count, const outfile_description& output,
                               bool allowed, std::string_view fault_message) {
  HANDLE handle = win32::file_handle(file);
  BY_HANDLE_FILE_INFORMATION input{};
  if (count <= 0 || !allowed || output.standard_output || handle == INVALID_HANDLE_VALUE ||
      win32::sys.get_file_type(handle) != FILE_TYPE_DISK || !win32::sys.get_file_information(handle, &input))
    return nullptr;
  // A file already shorter than the size taken is read, and the read tells.
  const std::int64_t size = static_cast<std::int64_t>(input.nFileSizeHigh) << 32 | input.nFileSizeLow;
  if (size < offset + count || !outfile_is_another_file(output.name, input)) return nullptr;

  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::int64_t granularity = system.dwAllocationGranularity;
  const std::int64_t start = offset / granularity * granularity;
  const auto bytes = static_cast<SIZE_T>(count + (offset - start));
  HANDLE mapping = win32::sys.create_file_mapping(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  fault_text.assign(fault_message);
  void* view = win32::sys.map_view_of_file(mapping, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                                           static_cast<DWORD>(start & 0xFFFFFFFF), bytes);
  // The view keeps the mapping, and the file, for as long as it lasts.
  win32::sys.close_handle(mapping);
  if (view == nullptr) return nullptr;
  view_bytes = bytes;
  view_base = view;
  return static_cast<const std::uint8_t*>(view) + (offset - start);
}

// The infile is open with read sharing only: nobody can shorten it.
void confirm_input_whole() {}

const std::uint8_t* map_standard_input(std::int64_t, std::int64_t& count, const outfile_description&, bool,
                                       std::string_view) {
  count = 0;
  return nullptr;
}

void release_input(const std::uint8_t* data) {
  if (!win32::inside_mapped_input(data)) {
    free_block(const_cast<std::uint8_t*>(data));
    return;
  }
  void* base = view_base;
  view_base = nullptr;
  UnmapViewOfFile(base);
}

}  // namespace vop
