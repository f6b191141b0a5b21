// Console lines, the raw standard streams and the console-event handler.
#include "platform/console.h"

#include <atomic>
#include <cstring>

#include "platform/win32/backend.h"

namespace vop {
namespace win32 {
namespace {

// The streams do nothing until the first open_console.
bool console_opened = false;
HANDLE standard_input = nullptr;
HANDLE standard_output = nullptr;
std::atomic<bool> handler_registered{false};

// A process started without a standard handle has the null device there:
// what is written goes nowhere and counts as written, reading meets the end.
bool missing(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

}  // namespace

// Answering FALSE hands every event on to the default handling, which ends
// the process with the system's own status. Ctrl+C, Ctrl+Break, log-off and
// shut-down end it right after this, so an outfile that is not complete is
// put back first; an in-place write is waited for.
BOOL WINAPI on_console_event(DWORD event) {
  take_console_event();
  if (event == CTRL_CLOSE_EVENT) end_of_program_cleanup();
  return FALSE;
}

void register_console_event_handler() {
  if (!handler_registered.exchange(true)) SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace win32

void open_console() {
  win32::console_opened = true;
  win32::standard_input = GetStdHandle(STD_INPUT_HANDLE);
  win32::standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  win32::register_console_event_handler();
}

void close_console() {}

void print_line(std::string_view text) {
  if (!win32::console_opened || win32::missing(win32::standard_output)) return;
  if (text.size() > 0x7FFFFFF0u) return;
  const DWORD length = static_cast<DWORD>(text.size() + 2);

  // Ordinary lines are built on the stack, so the memory-exhaustion message
  // still gets out when the pools are gone.
  char local[512];
  char* line = local;
  if (length > sizeof local) {
    line = static_cast<char*>(win32::sys.heap_alloc(win32::general_pool(), 0, length));
    if (line == nullptr) return;
  }
  if (!text.empty()) std::memcpy(line, text.data(), text.size());
  line[length - 2] = '\r';
  line[length - 1] = '\n';

  // One call for the text and its line end, so a line is never split; only
  // a write the system takes in part is continued.
  DWORD written = 0;
  if (!win32::sys.write_console(win32::standard_output, line, length, &written, nullptr)) {
    win32::write_fully(win32::standard_output, reinterpret_cast<const std::uint8_t*>(line), length);
  }
  if (line != local) HeapFree(win32::general_pool(), 0, line);
}

std::int32_t write_output(const std::uint8_t* data, std::int32_t count) {
  if (!win32::console_opened || data == nullptr || count <= 0) return 0;
  if (win32::missing(win32::standard_output)) return count;
  return static_cast<std::int32_t>(win32::write_fully(win32::standard_output, data, count));
}

std::int32_t read_input(std::uint8_t* buffer, std::int32_t capacity) {
  if (!win32::console_opened || win32::missing(win32::standard_input) || buffer == nullptr || capacity <= 0) {
    return 0;
  }
  DWORD got = 0;
  if (!win32::sys.read_file(win32::standard_input, buffer, static_cast<DWORD>(capacity), &got, nullptr)) {
    // A pipe whose writer has gone reports its end as a broken pipe.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<std::int32_t>(got);
}

// A pipe's size is fixed when it is made, by whoever made it.
void enlarge_input_pipe(std::int32_t) {}

bool output_is_pipe() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (win32::missing(output)) return false;
  return win32::sys.get_file_type(output) == FILE_TYPE_PIPE;
}

}  // namespace vop
