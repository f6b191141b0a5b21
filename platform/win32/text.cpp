// Byte lower-casing by the ANSI code page in force.
#include "platform/text.h"

#include "platform/win32/backend.h"

namespace vop {
namespace {

std::uint8_t lowered[256];
bool lowered_ready = false;

// Asks CharLowerA once for every byte value: the code page cannot change
// during a run, and a search under -i lowers every byte of the data.
void fill_lowered() {
  lowered[0] = 0;
  for (int value = 1; value < 256; ++value) {
    char text[2] = {static_cast<char>(value), '\0'};
    CharLowerA(text);
    lowered[value] = static_cast<std::uint8_t>(text[0]);
  }
  lowered_ready = true;
}

}  // namespace

std::uint8_t lower_byte(std::uint8_t byte) {
  if (!lowered_ready) fill_lowered();
  return lowered[byte];
}

}  // namespace vop
