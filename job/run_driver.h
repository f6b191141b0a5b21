#pragma once

#include <string>

namespace vop {

// Answers the screen options, reads the infile or standard input, checks the
// outfile, cuts out the window and hands it to search_and_replace. Every
// path ends the process.
[[noreturn]] void run_driver(const std::string& infile, const std::string& outfile, const std::string& find_text,
                             const std::string& replace_text);

}  // namespace vop
