// The byte lower-casing as a 256-entry table, built once from lower_byte,
// and the lowering of a run of bytes through it.
#pragma once

#include <cstdint>

namespace vop {

// fold_table()[b] == lower_byte(b) for every byte value b.
const std::uint8_t* fold_table();

// target[i] = lower_byte(source[i]) for every i below length.
void fold_bytes(const std::uint8_t* source, std::uint8_t* target, std::int32_t length);

}  // namespace vop
