// A small program on the platform layer for the process-level tests: the
// first argument names a scenario, the rest are its inputs. It starts the
// services and installs the crash handler as the real program does.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/input_map.h"
#include "platform/outfiles.h"
#include "platform/params.h"
#include "platform/process.h"
#include "tests/platform/whole_outfile.h"
#include "tests/support/posix_tools.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOP_PROBE_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VOP_PROBE_UNDER_ADDRESS_SANITIZER)
constexpr bool address_sanitizer_in_use = true;
#else
constexpr bool address_sanitizer_in_use = false;
#endif

// What the scenarios write to files: enough to pass a small size limit.
constexpr std::size_t payload_size = 64 * 1024;

std::string argument(int index) { return vop::argument_text(index); }

void print(const std::string& text) {
  vop::open_console();
  vop::print_line(text);
  vop::close_console();
}

const char* outcome_name(vop::write_outcome outcome) {
  switch (outcome) {
    case vop::write_outcome::written:
      return "written";
    case vop::write_outcome::cannot_create:
      return "cannot_create";
    case vop::write_outcome::cannot_write:
      return "cannot_write";
    case vop::write_outcome::already_exists:
      return "already_exists";
    case vop::write_outcome::length_needed:
      return "length_needed";
  }
  return "?";
}

std::string payload() { return std::string(payload_size, 'n'); }

// The faults below are kept out of the optimiser's and the sanitizers' reach:
// the addresses and operands come through volatile objects.
volatile std::uintptr_t unmapped_address = 16;
volatile int dividend = 7;
volatile int divisor = 0;
volatile bool keep_recursing = true;
volatile std::size_t huge_size = SIZE_MAX / 4;
char* volatile escaped_block = nullptr;

__attribute__((noinline, no_sanitize("address", "undefined"))) void cause_memory_fault() {
  *reinterpret_cast<volatile int*>(unmapped_address) = 1;
}

// Both operands are read at run time: with a known dividend the compiler may
// replace the division by a comparison that never traps.
__attribute__((noinline, no_sanitize("undefined"))) int divide() {
  const int numerator = dividend;
  const int denominator = divisor;
  return numerator / denominator;
}

__attribute__((noinline)) int recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (keep_recursing) return recurse(depth + 1) + frame[0];
  return frame[0];
}

void fault_again() { cause_memory_fault(); }

vop::outfile_mode mode_named(const std::string& mode) {
  return mode == "append"      ? vop::outfile_mode::append
         : mode == "overwrite" ? vop::outfile_mode::overwrite
                               : vop::outfile_mode::create;
}

vop::outfile_description destination(const std::string& outfile, vop::outfile_mode mode) {
  vop::outfile_description description = vop::describe_outfile(outfile, mode);
  description.standard_output = outfile == "-s";
  return description;
}

// As the run's plan allows it.
bool mapping_allowed(const vop::outfile_description& output) {
  return output.standard_output || output.can_be_taken_back;
}

// Maps the infile for the output (an outfile, or "-s"), sends its first
// bytes there, then shortens the file to nothing and reads its last mapped
// byte: the run must end with the can-not-read message and take back what
// it wrote.
int shrink_under_mapping(const std::string& infile, const std::string& outfile, const std::string& mode) {
  const vop::file_id file = vop::open_for_reading(infile);
  const std::int64_t size = vop::size_by_name(infile);
  const vop::outfile_description output = destination(outfile, mode_named(mode));
  const std::uint8_t* data =
      vop::map_infile(file, 0, size, output, mapping_allowed(output), "Can not read the infile: \"" + infile + "\"");
  if (data == nullptr) {
    print("not mapped");
    return 0;
  }
  const std::int32_t first = size < 4096 ? static_cast<std::int32_t>(size) : 4096;
  if (outfile == "-s") {
    vop::open_console();
    vop::write_output(data, first);
  } else {
    vop::open_outfile(output, size);
    vop::write_outfile(data, first);
  }
  if (truncate(infile.c_str(), 0) != 0) return 3;
  const volatile std::uint8_t* last = data + size - 1;
  print("read " + std::to_string(*last));
  return 4;
}

// Standard input mapped: its length and bytes.
int map_standard_input() {
  std::int64_t count = 0;
  const vop::outfile_description output = destination(argument(2), vop::outfile_mode::create);
  const std::uint8_t* data =
      vop::map_standard_input(std::atol(argument(1).c_str()), count, output, mapping_allowed(output), "unread");
  vop::open_console();
  if (data == nullptr) {
    print("not mapped " + std::to_string(count));
    return 0;
  }
  print(std::to_string(count));
  vop::write_output(data, static_cast<std::int32_t>(count));
  vop::release_input(data);
  return 0;
}

int run(const std::string& scenario) {
  if (scenario == "line") {
    print(argument(1));
    vop::end_process(0);
  }
  if (scenario == "line-of-length") {
    print(std::string(static_cast<std::size_t>(std::atol(argument(1).c_str())), 'L'));
    vop::end_process(0);
  }
  if (scenario == "line-before-open") {
    vop::print_line("lost");
    vop::end_process(0);
  }
  if (scenario == "output-then-line") {
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::atol(argument(1).c_str())), 'o');
    vop::open_console();
    const std::int32_t written = vop::write_output(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    vop::print_line("|" + std::to_string(written));
    vop::close_console();
    vop::end_process(0);
  }
  if (scenario == "echo-input") {
    vop::open_console();
    std::uint8_t buffer[4096];
    std::int32_t n;
    while ((n = vop::read_input(buffer, sizeof buffer)) > 0) vop::write_output(buffer, n);
    vop::end_process(0);
  }
  if (scenario == "shrink-under-mapping") return shrink_under_mapping(argument(1), argument(2), argument(3));
  if (scenario == "map-standard-input") return map_standard_input();
  if (scenario == "fatal") vop::fatal_error(argument(1));
  if (scenario == "exit") vop::end_process(static_cast<std::uint32_t>(std::atol(argument(1).c_str())));
  if (scenario == "memory-fault") cause_memory_fault();
  if (scenario == "divide-by-zero") print(std::to_string(divide()));
  if (scenario == "stack-overflow") print(std::to_string(recurse(0)));
  if (scenario == "new-exhausted") {
    if (address_sanitizer_in_use) {
      // That allocator ends the process itself when a throwing allocation
      // fails; call what the library would call instead.
      if (std::new_handler handler = std::get_new_handler()) handler();
      return 5;
    }
    // The block escapes, so the allocation cannot be left out.
    escaped_block = new char[huge_size];
    print("allocated");
  }
  if (scenario == "uncaught-exception") throw std::runtime_error("nobody catches this");
  if (scenario == "fault-while-reporting") {
    vop::install_crash_handler(fault_again);
    cause_memory_fault();
  }
  if (scenario == "standard-descriptors") {
    // Started with the standard descriptors listed in the second argument
    // closed: a file opened now must not take their place.
    if (vop::open_for_reading(argument(1)) == vop::no_file) return 3;
    for (char closed : argument(2)) {
      if (!vop_test::descriptor_is_null_device(closed - '0')) return 4;
    }
    print("to the null device");
    vop::fatal_error("No data input.");
  }
  if (scenario == "raise") {
    if (!argument(2).empty()) vop::open_for_reading(argument(2));
    vop_test::raise_signal(vop_test::signal_number(argument(1)));
    print("still running");
    vop::end_process(0);
  }
  if (scenario == "signal-while-replacing") {
    // The signal arrives from inside the write to the temporary outfile.
    vop_test::limit_file_size(4096);
    vop_test::raise_signal_at_file_size_limit(vop_test::signal_number(argument(1)));
    print(outcome_name(vop_test::write_whole_outfile(argument(2), vop::outfile_mode::overwrite, payload())));
    vop::end_process(0);
  }
  if (scenario == "replace-over-size-limit" || scenario == "append-over-size-limit") {
    vop_test::limit_file_size(4096);
    const vop::outfile_mode mode = scenario[0] == 'r' ? vop::outfile_mode::overwrite : vop::outfile_mode::append;
    print(outcome_name(vop_test::write_whole_outfile(argument(1), mode, payload())));
    vop::end_process(0);
  }
  if (scenario == "replace" || scenario == "replace-unprivileged") {
    if (scenario != "replace") vop_test::drop_root_privileges();
    print(outcome_name(vop_test::write_whole_outfile(argument(1), vop::outfile_mode::overwrite, argument(2))));
    vop::end_process(0);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vop::start_services(argc, argv);
  vop::install_crash_handler(vop::crash_handler);
  vop::end_process(static_cast<std::uint32_t>(run(argument(0))));
}
