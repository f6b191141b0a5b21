#include "platform/process.h"

namespace vop {

void crash_handler() {
  if (fault_code() == access_violation_code) fatal_error("Memory allocation/write error.");
  fatal_error("An unknown error occured.");
}

}  // namespace vop
