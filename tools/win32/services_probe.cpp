// Drives the process services of the Windows build one at a time, for the
// tests that run it under Wine: console lines, the fatal-error path, the
// fault filter, memory exhaustion, memory blocks and the lower-casing table.
//
//   services_probe <what>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

volatile int zero = 0;
volatile int dividend = 7;
volatile std::size_t impossible_size = std::size_t{1} << 62;
// Far deeper than any stack reaches.
volatile int recursion_limit = 1 << 30;

int recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth >= recursion_limit) return frame[0];
  return recurse(depth + 1) + frame[0];
}

// "ok", or the first rule that does not hold.
std::string check_blocks() {
  if (vop::alloc_block(0) != nullptr || vop::alloc_block(-1) != nullptr) return "alloc of 0 gave a block";
  std::uint8_t* block = vop::alloc_block(100);
  if (block == nullptr) return "alloc of 100 failed";
  for (int i = 0; i < 100; ++i) {
    if (block[i] != 0) return "alloc not zero-filled";
    block[i] = static_cast<std::uint8_t>(i + 1);
  }
  if (vop::realloc_block(block, 0) != nullptr) return "realloc to 0 gave a block";
  if (block[99] != 100) return "realloc to 0 changed the block";
  std::uint8_t* grown = vop::realloc_block(block, 1 << 20);
  if (grown == nullptr) return "realloc to 1 MiB failed";
  for (int i = 0; i < 100; ++i) {
    if (grown[i] != static_cast<std::uint8_t>(i + 1)) return "growth lost a byte";
  }
  for (int i = 100; i < (1 << 20); ++i) {
    if (grown[i] != 0) return "growth not zero-filled";
  }
  if (vop::realloc_block(grown, std::int64_t{1} << 60) != nullptr) return "impossible realloc gave a block";
  if (grown[99] != 100) return "failed realloc changed the block";
  vop::free_block(grown);
  std::uint8_t* fresh = vop::realloc_block(nullptr, 10);
  if (fresh == nullptr || fresh[9] != 0) return "realloc of no block is no alloc";
  vop::free_block(fresh);
  if (vop::alloc_block(std::int64_t{1} << 60) != nullptr) return "impossible alloc gave a block";
  return "ok";
}

}  // namespace

int main(int argc, char** argv) {
  vop::start_services(argc, argv);
  vop::install_crash_handler(vop::crash_handler);
  const std::string_view what = argc > 1 ? argv[1] : "";
  vop::open_console();

  if (what == "empty-line") {
    vop::print_line("");
  } else if (what == "high-bytes") {
    vop::print_line("\x80\xe4\xff");
  } else if (what == "long-line") {
    vop::print_line(std::string(3000, 'x'));
  } else if (what == "output-then-line") {
    const std::uint8_t data[] = {'h', 'e', 'l', 'l', 'o'};
    vop::write_output(data, 5);
    vop::print_line("");
    vop::print_line("Found: 0 occurence(s).");
  } else if (what == "fatal") {
    vop::fatal_error("No data input.");
  } else if (what == "access-violation") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (what == "divide-by-zero") {
    volatile int quotient = dividend / zero;
    (void)quotient;
  } else if (what == "stack-overflow") {
    return recurse(0);
  } else if (what == "bad-alloc") {
    void* p = ::operator new(impossible_size);
    vop::print_line(p != nullptr ? "allocated" : "null");
  } else if (what == "uncaught") {
    throw std::runtime_error("uncaught");
  } else if (what == "uncaught-bad-alloc") {
    throw std::bad_alloc();
  } else if (what == "length-error") {
    std::vector<int> too_long;
    too_long.reserve(impossible_size);
  } else if (what == "blocks") {
    vop::print_line(check_blocks());
  } else if (what == "lower") {
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = vop::lower_byte(static_cast<std::uint8_t>(i));
    vop::write_output(table, 256);
  } else {
    vop::fatal_error("unknown probe");
  }
  vop::close_console();
  vop::end_process(0);
}
