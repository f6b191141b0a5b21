// Console lines, the raw standard streams and the console-event handler.
#include "platform/console.h"

#include <atomic>
#include <cstring>

#include "platform/win32/backend.h"

namespace vop {
namespace win32 {
namespace {

// Unset until the first open_console; the streams do nothing until then.
HANDLE standard_input = nullptr;
HANDLE standard_output = nullptr;
std::atomic<bool> handler_registered{false};

// Called by the system on a thread of its own. Answering FALSE hands every
// event on to the default handling, which ends the process with the
// system's own status.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_CLOSE_EVENT) {
    end_of_program_cleanup();
  } else {
    // Ctrl+C, Ctrl+Break, log-off, shut-down: the process ends right after
    // this, and a half-written temporary outfile must not stay behind.
    remove_pending_outfile();
  }
  return FALSE;
}

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

void register_console_event_handler() {
  if (!handler_registered.exchange(true)) SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace win32

void open_console() {
  win32::standard_input = GetStdHandle(STD_INPUT_HANDLE);
  win32::standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  win32::register_console_event_handler();
}

void close_console() {}

void print_line(std::string_view text) {
  if (!win32::usable(win32::standard_output)) return;
  if (text.size() > 0x7FFFFFF0u) return;
  const DWORD length = static_cast<DWORD>(text.size() + 2);

  // Ordinary lines are built on the stack, so the memory-exhaustion message
  // still gets out when the pools are gone.
  char local[512];
  char* line = local;
  if (length > sizeof local) {
    line = static_cast<char*>(HeapAlloc(win32::general_pool(), 0, length));
    if (line == nullptr) return;
  }
  if (!text.empty()) std::memcpy(line, text.data(), text.size());
  line[length - 2] = '\r';
  line[length - 1] = '\n';

  // One call for the text and its line end, so a line is never split.
  DWORD written = 0;
  if (!WriteConsoleA(win32::standard_output, line, length, &written, nullptr)) {
    WriteFile(win32::standard_output, line, length, &written, nullptr);
  }
  if (line != local) HeapFree(win32::general_pool(), 0, line);
}

std::int32_t write_output(const std::uint8_t* data, std::int32_t count) {
  if (!win32::usable(win32::standard_output) || data == nullptr || count <= 0) return 0;
  return static_cast<std::int32_t>(win32::write_fully(win32::standard_output, data, count));
}

std::int32_t read_input(std::uint8_t* buffer, std::int32_t capacity) {
  if (!win32::usable(win32::standard_input) || buffer == nullptr || capacity <= 0) return 0;
  DWORD got = 0;
  if (!ReadFile(win32::standard_input, buffer, static_cast<DWORD>(capacity), &got, nullptr)) {
    // A pipe whose writer has gone reports its end as a broken pipe.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<std::int32_t>(got);
}

}  // namespace vop
