// The option walk over the leading parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vop {

// Walks the leading options of the parameters into the option list and sets
// the start position and search length. Returns the index of the first
// parameter that is not an option (the infile). A -S/-l value of 0 and more
// than option_list_capacity options end the run through fatal_error.
std::int32_t walk_options(const std::vector<std::string>& parameters);

}  // namespace vop
