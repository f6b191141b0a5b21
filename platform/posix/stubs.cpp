// Placeholder backend; replaced by the real POSIX implementation.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/params.h"
#include "platform/process.h"
#include "platform/text.h"

namespace vop {
namespace {
int saved_argc = 0;
char** saved_argv = nullptr;
}  // namespace

void start_services(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
}
void end_process(std::uint32_t exit_code) { _exit(static_cast<int>(exit_code)); }
void fatal_error(std::string_view message) {
  print_line("");
  print_line(message);
  end_process(1);
}
void install_crash_handler(void (*)()) {}
std::uint32_t fault_code() { return 0; }
void crash_handler() { fatal_error("An unknown error occured."); }

void open_console() {}
void close_console() {}
void print_line(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  (void)!write(1, line.data(), line.size());
}
std::int32_t write_output(const std::uint8_t* data, std::int32_t count) {
  return static_cast<std::int32_t>(write(1, data, static_cast<std::size_t>(count)));
}
std::int32_t read_input(std::uint8_t* buffer, std::int32_t capacity) {
  ssize_t n = read(0, buffer, static_cast<std::size_t>(capacity));
  return n > 0 ? static_cast<std::int32_t>(n) : 0;
}

std::uint8_t* alloc_block(std::int64_t size) {
  return size > 0 ? static_cast<std::uint8_t*>(std::calloc(1, static_cast<std::size_t>(size))) : nullptr;
}
std::uint8_t* realloc_block(std::uint8_t*, std::int64_t) { return nullptr; }
void free_block(std::uint8_t* block) { std::free(block); }

file_id open_for_reading(const std::string&) { return no_file; }
std::int64_t read_file(file_id, std::uint8_t*, std::int64_t) { return 0; }
bool seek_file(file_id, std::int64_t) { return false; }
void close_file(file_id) {}
void close_all_files() {}
std::int64_t size_by_name(const std::string&) { return -1; }
bool directory_exists(const std::string&) { return true; }
bool file_entry_exists(const std::string&) { return false; }
write_outcome replace_file(const std::string&, const std::uint8_t*, std::int32_t) {
  return write_outcome::cannot_create;
}
write_outcome append_file(const std::string&, const std::uint8_t*, std::int32_t) {
  return write_outcome::cannot_create;
}

const char* raw_command_line() { return nullptr; }
std::int32_t argument_count() { return saved_argc > 1 ? saved_argc - 1 : 0; }
std::string argument_text(std::int32_t index) {
  return index >= 0 && index + 1 < saved_argc ? saved_argv[index + 1] : "";
}
std::string program_path() { return saved_argc > 0 ? saved_argv[0] : ""; }

std::string format_decimal(std::int64_t number) { return std::to_string(number); }
std::uint8_t lower_byte(std::uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte; }
}  // namespace vop
