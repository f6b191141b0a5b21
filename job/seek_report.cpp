#include "job/input.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/text.h"

namespace vop {

void report_seek_error(std::int64_t input_size, std::int32_t start) {
  open_console();
  print_line("");
  print_line("Can not seek beyond the data.");
  print_line("");
  print_line("Input data size: " + format_decimal(input_size));
  print_line("Start position: " + format_decimal(start));
  close_console();
  end_process(1);
}

}  // namespace vop
