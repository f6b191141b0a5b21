#include "platform/console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/backend.h"

namespace vop {
namespace {

// Until the first open_console the standard streams count as not taken, as
// on the platform where handles are fetched on demand: nothing is written or
// read before then.
bool console_taken = false;

// Ordinary lines are built on the stack so that the memory-exhaustion message
// still gets out when the heap is gone; only long lines use the heap.
constexpr std::size_t stack_line_capacity = 1024;

}  // namespace

namespace posix {
void reset_console() { console_taken = false; }
}  // namespace posix

void open_console() { console_taken = true; }

void close_console() {}

void print_line(std::string_view text) {
  if (!console_taken) return;
  // A text ends at its first NUL.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

  const std::size_t length = text.size() + 2;
  char on_stack[stack_line_capacity];
  char* line = on_stack;
  if (length > sizeof on_stack) {
    line = static_cast<char*>(std::malloc(length));
    if (line == nullptr) return;
  }
  if (!text.empty()) std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  // The whole line goes out in one request; the system splitting it is the
  // only reason for a second one.
  posix::write_fully(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(line), static_cast<std::int64_t>(length));
  if (line != on_stack) std::free(line);
}

std::int32_t write_output(const std::uint8_t* data, std::int32_t count) {
  if (!console_taken || count <= 0) return 0;
  return static_cast<std::int32_t>(posix::write_fully(STDOUT_FILENO, data, count));
}

std::int32_t read_input(std::uint8_t* buffer, std::int32_t capacity) {
  if (!console_taken) return 0;
  return static_cast<std::int32_t>(posix::read_once(STDIN_FILENO, buffer, capacity));
}

}  // namespace vop
