// The option list and the two numbers of the command line: written once by
// the option walk, read by every other part of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vop {

inline constexpr int option_list_capacity = 33;

// Empties the option list and the two values (for a fresh walk).
void reset_options();

// The number of entries in the option list.
int option_count();

// Adds an entry at the end of the list; the caller keeps the list within
// option_list_capacity.
void record_option(std::string entry);

void set_start_position(std::int32_t value);
void set_search_length(std::int32_t value);

// Whether an entry of the option list equals this form exactly.
bool option_present(std::string_view form);

// Whether the option of that letter was given in either form: the minus
// form is asked first, then the bare one.
bool option_given(char letter);

// The first entry of the option list, or the empty string.
std::string first_option();

// 0 when not given.
std::int32_t start_position();
std::int32_t search_length();

}  // namespace vop
