#include "common/option_list.h"
#include "job/input.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace vop {

input_window read_infile(file_id infile, std::int32_t file_size) {
  const std::int32_t start = start_position();
  if (start >= file_size) report_seek_error(file_size);

  // The bytes before the start position are never read.
  std::int32_t size = file_size;
  if (start > 0) {
    if (!seek_file(infile, start)) report_seek_error(file_size);
    size = file_size - start;
  }

  std::uint8_t* data = alloc_block(size);
  if (data == nullptr) fatal_error("Can not allocate the memory.");
  // A file that shrank since its size was taken leaves the rest of the block
  // zero; that is not an error.
  read_file(infile, data, size);
  close_file(infile);
  return {data, size};
}

}  // namespace vop
