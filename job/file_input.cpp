#include "common/option_list.h"
#include "job/input.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace vop {

void refuse_unreadable_infile(const std::string& infile_name) {
  fatal_error("Can not read the infile: \"" + infile_name + "\"");
}

input_window read_infile(file_id infile, const std::string& infile_name, std::int32_t file_size) {
  const std::int32_t start = start_position();
  if (start >= file_size) report_seek_error(file_size);

  // The bytes before the start position are never read. The start lies
  // inside the file, so a seek that fails there is a fault of the file, not
  // a start beyond the data.
  std::int32_t size = file_size;
  if (start > 0) {
    if (!seek_file(infile, start)) refuse_unreadable_infile(infile_name);
    size = file_size - start;
  }

  // The read fills the block whole or the run ends, so it need not be zero first.
  std::uint8_t* data = alloc_unfilled_block(size);
  if (data == nullptr) fatal_error("Can not allocate the memory.");
  // Fewer bytes than the size promised means the file shrank or failed while
  // the run read it: the missing bytes are not data.
  if (read_file(infile, data, size) != size) refuse_unreadable_infile(infile_name);
  close_file(infile);
  return {data, size};
}

}  // namespace vop
