// The input mapped instead of read. A page of the mapping past the end of a
// file that shrank raises SIGBUS when it is touched; the fault handling then
// asks report_mapped_input_fault, which takes back what went to standard
// output and ends the run with the can-not-read message. The outfile routes
// take back what they wrote at the end of the program (a temporary file is
// removed, an in-place write or an append put back), so this maps only for an
// outfile that one of those routes writes (see can_be_taken_back in
// platform/outfiles.h). The input itself may be that outfile: it is replaced
// by a new file, or, written where it stands, the mapping keeps its old bytes
// first (keep_mapped_input_apart).
#include "platform/input_map.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/memory.h"
#include "platform/posix/backend.h"
#include "platform/posix/system_calls.h"
#include "platform/process.h"

namespace vop {
namespace {

// What the fault handling needs, set before the mapping exists.
void* mapping_base = nullptr;
std::size_t mapping_bytes = 0;
// A descriptor of the mapped file of its own, and where the mapped bytes end
// in it.
int mapped_fd = -1;
off_t mapped_end = 0;
// Set once every page of the mapping is a copy of its own: the file can
// then change or shrink without the mapped bytes noticing.
bool kept_apart = false;
std::string fault_text;
// Standard output's length before the run wrote to it, where a fault is to
// cut it back there; -1 when nothing is to be cut back.
off_t standard_output_former_length = -1;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Writes to standard output only add to the end of a regular file that is
// not the input, so a fault can cut them off again.
bool standard_output_can_be_cut_back(const struct stat& input, off_t& former_length) {
  struct stat out {};
  if (sys.fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode) || same_file(out, input)) return false;
  const int flags = sys.fcntl(STDOUT_FILENO, F_GETFL, 0);
  if (flags == -1) return false;
  if ((flags & O_APPEND) == 0 && sys.lseek(STDOUT_FILENO, 0, SEEK_CUR) != out.st_size) return false;
  former_length = out.st_size;
  return true;
}

const std::uint8_t* map_descriptor(int fd, std::int64_t offset, std::int64_t count, const outfile_description& output,
                                   bool allowed, std::string_view fault_message) {
  struct stat input {};
  if (count <= 0 || sys.fstat(fd, &input) != 0 || !S_ISREG(input.st_mode)) return nullptr;
  // A file already shorter than the size taken is read, and the read tells.
  if (input.st_size < offset + count) return nullptr;
  off_t former_length = -1;
  if (!allowed || (output.standard_output && !standard_output_can_be_cut_back(input, former_length))) return nullptr;

  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return nullptr;
  const std::int64_t start = offset / page * page;
  const auto bytes = static_cast<std::size_t>(count + (offset - start));
  fault_text.assign(fault_message);
  int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
  // The pages are in the file cache: taking them all at once costs far less
  // than a fault for each.
  flags |= MAP_POPULATE;
#endif
  const int own_fd = sys.dup(fd);
  if (own_fd < 0) return nullptr;
  void* base = sys.mmap(nullptr, bytes, PROT_READ, flags, fd, static_cast<off_t>(start));
  if (base == MAP_FAILED) {
    sys.close(own_fd);
    return nullptr;
  }
  mapped_fd = own_fd;
  mapped_end = static_cast<off_t>(offset + count);
  standard_output_former_length = former_length;
  mapping_bytes = bytes;
  mapping_base = base;
  return static_cast<const std::uint8_t*>(base) + (offset - start);
}

bool inside_mapping(const void* address) {
  const auto* at = static_cast<const std::uint8_t*>(address);
  const auto* base = static_cast<const std::uint8_t*>(mapping_base);
  return base != nullptr && at >= base && at < base + mapping_bytes;
}

}  // namespace

namespace posix {

bool inside_mapped_input(const void* address) { return inside_mapping(address); }

int keep_mapped_input_apart(int fd) {
  if (mapping_base == nullptr || kept_apart) return 0;
  struct stat target {};
  struct stat mapped {};
  if (sys.fstat(fd, &target) != 0 || sys.fstat(mapped_fd, &mapped) != 0) return -1;
  if (!same_file(target, mapped)) return 0;
  // Writing to a page of a private mapping gives it a copy of its own.
  if (sys.mprotect(mapping_base, mapping_bytes, PROT_READ | PROT_WRITE) != 0) return -1;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  auto* bytes = static_cast<volatile std::uint8_t*>(mapping_base);
  for (std::size_t at = 0; at < mapping_bytes; at += page) bytes[at] = bytes[at];
  sys.mprotect(mapping_base, mapping_bytes, PROT_READ);
  kept_apart = true;
  return 0;
}

void report_mapped_input_fault() {
  if (standard_output_former_length >= 0) {
    // What went out before the fault is taken back, trying again a few times
    // as there is nothing else left to do; the message follows in its place.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (sys.ftruncate(STDOUT_FILENO, standard_output_former_length) == 0) break;
    }
    sys.lseek(STDOUT_FILENO, standard_output_former_length, SEEK_SET);
  }
  fatal_error(fault_text);
}

}  // namespace posix

void confirm_input_whole() {
  if (mapping_base == nullptr || kept_apart) return;
  struct stat now {};
  if (sys.fstat(mapped_fd, &now) != 0 || now.st_size < mapped_end) posix::report_mapped_input_fault();
}

const std::uint8_t* map_infile(file_id file, std::int64_t offset, std::int64_t count, const outfile_description& output,
                               bool allowed, std::string_view fault_message) {
  return map_descriptor(posix::descriptor_of_file(file), offset, count, output, allowed, fault_message);
}

const std::uint8_t* map_standard_input(std::int64_t most, std::int64_t& count, const outfile_description& output,
                                       bool allowed, std::string_view fault_message) {
  count = 0;
  struct stat input {};
  if (sys.fstat(STDIN_FILENO, &input) != 0 || !S_ISREG(input.st_mode)) return nullptr;
  const off_t position = sys.lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (position < 0 || input.st_size <= position) return nullptr;
  count = input.st_size - position;
  if (count > most) return nullptr;
  const std::uint8_t* data = map_descriptor(STDIN_FILENO, position, count, output, allowed, fault_message);
  if (data == nullptr) {
    count = 0;
    return nullptr;
  }
  sys.lseek(STDIN_FILENO, position + count, SEEK_SET);
  return data;
}

void release_input(const std::uint8_t* data) {
  if (!inside_mapping(data)) {
    free_block(const_cast<std::uint8_t*>(data));
    return;
  }
  void* base = mapping_base;
  mapping_base = nullptr;
  sys.munmap(base, mapping_bytes);
  sys.close(mapped_fd);
  mapped_fd = -1;
}

}  // namespace vop
