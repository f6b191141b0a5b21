#include "platform/backend_common.h"
#include "platform/console.h"
#include "platform/process.h"

namespace vop {

// The message is printed straight from the caller's bytes: copying it could
// need memory at the very moment memory has run out.
void fatal_error(std::string_view message) {
  stop_writer_writes();
  open_console();
  print_line("");
  print_line(message);
  close_console();
  end_process(1);
}

}  // namespace vop
