#include "cli/options.h"

#include <array>
#include <string_view>

#include "common/option_list.h"
#include "common/parameter_text.h"
#include "platform/process.h"

namespace vop {

namespace {

constexpr std::array<std::string_view, 24> option_table = {"a", "-a", "A", "-A", "b", "-b", "c", "-c",
                                                           "e", "-e", "h", "-h", "i", "-i", "l", "-l",
                                                           "o", "-o", "p", "-p", "S", "-S", "v", "-v"};

bool takes_value(std::string_view parameter) {
  return strings_equal(parameter, "-S") || strings_equal(parameter, "S") || strings_equal(parameter, "-l") ||
         strings_equal(parameter, "l");
}

bool in_option_table(std::string_view parameter) {
  for (auto entry : option_table)
    if (strings_equal(parameter, entry)) return true;
  return false;
}

}  // namespace

std::int32_t walk_options(const std::vector<std::string>& parameters) {
  const auto count = static_cast<std::int32_t>(parameters.size());
  auto fetch = [&](std::int32_t index) {
    return index < count ? parameters[static_cast<std::size_t>(index)] : std::string();
  };

  std::int32_t i = 0;
  while (i < count) {
    std::string current = fetch(i);
    if (!in_option_table(current)) break;
    if (takes_value(current)) {
      const bool is_start = strings_equal(current, "-S") || strings_equal(current, "S");
      ++i;
      current = fetch(i);
      // Only the low 32 bits are kept, read as a signed value.
      const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(parse_number(current)));
      if (is_start) {
        set_start_position(value);
      } else {
        set_search_length(value);
      }
      if (value == 0) fatal_error("Invalid number: " + current);
    }
    if (option_count() >= option_list_capacity) fatal_error("Too many options.");
    record_option(current);
    ++i;
  }
  return i;
}

}  // namespace vop
