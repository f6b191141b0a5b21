#include <exception>
#include <new>
#include <stdexcept>

#include "platform/backend_common.h"
#include "platform/process.h"

namespace vop {

void crash_handler() {
  if (fault_code() == access_violation_code) fatal_error("Memory allocation/write error.");
  fatal_error("An unknown error occured.");
}

bool uncaught_exception_is_memory_exhaustion() {
  const std::exception_ptr pending = std::current_exception();
  if (!pending) return false;
  try {
    std::rethrow_exception(pending);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace vop
