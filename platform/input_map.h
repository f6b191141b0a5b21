// The input used where the system keeps it, instead of copied into a block:
// a regular file mapped read-only. Only where the run's output can never
// change the mapped bytes, and where everything the run has written can still
// be taken back when the file turns out shorter under the mapping (it shrank
// while the run worked): that ends the run with the message given here
// instead of a memory fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/outfiles.h"

namespace vop {

// count bytes of the open infile from offset on, mapped; nullptr where that is
// not allowed (allowed is what the run's plan says, from what the output
// description tells of taking the output back), not safe on this system
// for that output, or refused by the system (the caller then reads the file).
const std::uint8_t* map_infile(file_id file, std::int64_t offset, std::int64_t count, const outfile_description& output,
                               bool allowed, std::string_view fault_message);

// Standard input, from its position to its end, mapped where it is a regular
// file and that is allowed and safe, as above; count tells its length. Its position then moves to
// the end, where reading it to the end would have left it. nullptr where it
// cannot be mapped, and also when there are more than most bytes (count then
// tells how many there are; nothing is mapped).
const std::uint8_t* map_standard_input(std::int64_t most, std::int64_t& count, const outfile_description& output,
                                       bool allowed, std::string_view fault_message);

// A file that shrinks under the mapping does not always fault: past its new
// end, the rest of its last page reads as zero bytes. Before the run acts on
// what it read (a refusal, or the output put in place), this ends the run as
// a fault would when the mapped file has become shorter than the mapping.
// Nothing for input in a block.
void confirm_input_whole();

// Releases the data of the input, mapped (any pointer into the mapping) or in
// a block.
void release_input(const std::uint8_t* data);

}  // namespace vop
