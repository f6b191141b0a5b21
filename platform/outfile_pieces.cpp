// The output gathered piece by piece and handed to the one-piece writers.
#include <cstring>
#include <limits>

#include "platform/memory.h"
#include "platform/outfiles.h"

namespace vop {
namespace {

std::string open_name;
outfile_mode open_mode = outfile_mode::create;
std::uint8_t* gathered = nullptr;
// An output that arrives in one piece is written from the caller's bytes.
const std::uint8_t* whole = nullptr;
std::int64_t expected = 0;
std::int64_t filled = 0;

void forget_output() {
  free_block(gathered);
  gathered = nullptr;
  whole = nullptr;
  expected = 0;
  filled = 0;
}

}  // namespace

write_outcome open_outfile(const std::string& name, outfile_mode mode, std::int64_t length) {
  forget_output();
  if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) return write_outcome::cannot_write;
  open_name = name;
  open_mode = mode;
  expected = length;
  return write_outcome::written;
}

write_outcome write_outfile(const std::uint8_t* data, std::int64_t count) {
  if (count < 0 || count > expected - filled) {
    forget_output();
    return write_outcome::cannot_write;
  }
  if (count == expected) {
    whole = data;
  } else if (count > 0) {
    if (gathered == nullptr && (gathered = alloc_block(expected)) == nullptr) {
      forget_output();
      return write_outcome::cannot_write;
    }
    std::memcpy(gathered + filled, data, static_cast<std::size_t>(count));
  }
  filled += count;
  return write_outcome::written;
}

write_outcome close_outfile() {
  const auto length = static_cast<std::int32_t>(filled);
  const std::uint8_t* output = whole != nullptr ? whole : gathered;
  const write_outcome outcome = open_mode == outfile_mode::append ? append_file(open_name, output, length)
                                                                  : replace_file(open_name, output, length);
  forget_output();
  return outcome;
}

}  // namespace vop
