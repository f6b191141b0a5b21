// The shapes of what the program prints, for the expected side of a check,
// and a readable form of bytes for failure messages.
#pragma once

#include <string>
#include <vector>

namespace vop_test {

// Lines joined with CR LF, each line ended by CR LF: lines({"", "x"}) is
// "\r\nx\r\n".
std::string lines(const std::vector<std::string>& texts);

// What a fatal error prints for a message: an empty line, then the message.
std::string error_out(const std::string& message);

// The count report's line for a number of occurrences.
std::string found(int count);

// The report of a start position at or beyond the end of the data.
std::string seek_report(const std::string& size, const std::string& start);

// Bytes with CR, LF and non-printing bytes spelt out, for readable failures.
std::string printable(const std::string& bytes);

}  // namespace vop_test
