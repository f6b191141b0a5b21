#include "cli/options.h"

#include <array>

#include "cli/parameters.h"
#include "platform/process.h"

namespace vop {

namespace {

constexpr std::array<std::string_view, 24> option_table = {"a", "-a", "A", "-A", "b", "-b", "c", "-c",
                                                           "e", "-e", "h", "-h", "i", "-i", "l", "-l",
                                                           "o", "-o", "p", "-p", "S", "-S", "v", "-v"};

std::vector<std::string> option_list;
std::int32_t start_value = 0;
std::int32_t length_value = 0;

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

void reset_options() {
  option_list.clear();
  option_list.reserve(option_list_capacity);
  start_value = 0;
  length_value = 0;
}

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
      (is_start ? start_value : length_value) = value;
      if (value == 0) fatal_error("Invalid number: " + current);
    }
    if (static_cast<int>(option_list.size()) >= option_list_capacity) fatal_error("Too many options.");
    option_list.push_back(current);
    ++i;
  }
  return i;
}

bool option_present(std::string_view form) {
  for (const auto& entry : option_list)
    if (strings_equal(entry, form)) return true;
  return false;
}

bool option_given(char letter) {
  const char minus_form[2] = {'-', letter};
  return option_present(std::string_view(minus_form, 2)) || option_present(std::string_view(&letter, 1));
}

std::string first_option() { return option_list.empty() ? std::string() : option_list.front(); }

std::int32_t start_position() { return start_value; }
std::int32_t search_length() { return length_value; }

}  // namespace vop
