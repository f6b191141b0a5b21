#include "job/output_target.h"

#include "common/paths.h"
#include "platform/files.h"
#include "platform/process.h"

namespace vop {

namespace {

bool is_illegal_name_byte(unsigned char c) {
  if (c < 32) return true;
  switch (c) {
    case '"':
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;  // 127 to 255 belong to the code page's own characters
  }
}

bool name_is_legal(const std::string& name) {
  for (unsigned char c : name)
    if (is_illegal_name_byte(c)) return false;
  return true;
}

}  // namespace

void check_output_target(const outfile_description& outfile) {
  const std::string directory = path_part(outfile.name);
  if (!directory_exists(directory)) fatal_error("The output directory \"" + directory + "\" does not exist.");

  const std::string name = name_part(outfile.name);
  if (!name_is_legal(name)) fatal_error("The outfilename \"" + name + "\" contains illegal characters.");

  // An entry this user cannot read still holds someone's data, so it counts
  // as there; only -a or -o may touch it.
  if (outfile.exists && outfile.mode == outfile_mode::create)
    fatal_error("The outfile \"" + outfile.name + "\" already exists.");
}

}  // namespace vop
