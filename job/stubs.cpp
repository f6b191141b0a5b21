// Placeholder job; replaced by the real run driver.
#include "job/run_driver.h"
#include "platform/process.h"

namespace vop {
void run_driver(const std::string&, const std::string&, const std::string&, const std::string&) {
  end_process(0);
}
}  // namespace vop
