#include "job/input.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace vop {

namespace {

std::string unreadable_infile_message(const std::string& infile_name) {
  return "Can not read the infile: \"" + infile_name + "\"";
}

}  // namespace

void refuse_unreadable_infile(const std::string& infile_name) { fatal_error(unreadable_infile_message(infile_name)); }

input_window read_infile(file_id infile, const std::string& infile_name, std::int32_t file_size, std::int32_t start,
                         const input_plan& plan, const outfile_description& output) {
  if (start >= file_size) report_seek_error(file_size, start);

  // The bytes before the start position are never read.
  const std::int32_t offset = start > 0 ? start : 0;
  const std::int32_t size = file_size - offset;
  if (const std::uint8_t* mapped =
          map_infile(infile, offset, size, output, plan.may_map, unreadable_infile_message(infile_name))) {
    close_file(infile);
    return {mapped, size};
  }

  // The start lies inside the file, so a seek that fails there is a fault of
  // the file, not a start beyond the data.
  if (offset > 0 && !seek_file(infile, offset)) refuse_unreadable_infile(infile_name);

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
