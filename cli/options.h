// The option walk and the option list every other subsystem asks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vop {

inline constexpr int option_list_capacity = 33;

// Walks the leading options of the parameters into the option list and sets
// the start position and search length. Returns the index of the first
// parameter that is not an option (the infile). A -S/-l value of 0 and more
// than option_list_capacity options end the run through fatal_error.
std::int32_t walk_options(const std::vector<std::string>& parameters);

// Whether an entry of the option list equals this form exactly. Callers ask
// the minus form first, then the bare one.
bool option_present(std::string_view form);

// Whether the option of that letter was given in either form: the minus
// form is asked first, then the bare one.
bool option_given(char letter);

// The first entry of the option list, or the empty string.
std::string first_option();

std::int32_t start_position();
std::int32_t search_length();

// Empties the option list and the two values (for a fresh walk).
void reset_options();

}  // namespace vop
