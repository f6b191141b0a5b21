#include "common/option_list.h"

#include <vector>

#include "common/parameter_text.h"

namespace vop {

namespace {

std::vector<std::string> option_list;
std::int32_t start_value = 0;
std::int32_t length_value = 0;

}  // namespace

void reset_options() {
  option_list.clear();
  option_list.reserve(option_list_capacity);
  start_value = 0;
  length_value = 0;
}

int option_count() { return static_cast<int>(option_list.size()); }

void record_option(std::string entry) { option_list.push_back(std::move(entry)); }

void set_start_position(std::int32_t value) { start_value = value; }
void set_search_length(std::int32_t value) { length_value = value; }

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
