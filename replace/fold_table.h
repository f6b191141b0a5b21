// The byte lower-casing as a 256-entry table, built once from lower_byte.
#pragma once

#include <cstdint>

namespace vop {

// fold_table()[b] == lower_byte(b) for every byte value b.
const std::uint8_t* fold_table();

}  // namespace vop
