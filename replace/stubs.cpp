// Placeholder engine; replaced by the real one.
#include "replace/core.h"
#include "replace/operands.h"
#include "replace/search.h"
#include "platform/process.h"

namespace vop {
std::int32_t data_size = 0;
std::vector<std::int32_t> occurrence_positions;
void search_and_replace(std::uint8_t*, const std::string&, const std::string&, const std::string&) {
  end_process(0);
}
}  // namespace vop
