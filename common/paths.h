// The name and directory parts of a path as the user typed it. Both "\" and
// "/" separate; a drive colon does not.
#pragma once

#include <string>
#include <string_view>

namespace vop {

// The text after the last separator (or all of it); a leading double quote is
// skipped and the result ends before the next double quote.
std::string name_part(std::string_view path);

// The text up to and including the last separator that stands before the
// first "|"; empty when there is none.
std::string path_part(std::string_view path);

}  // namespace vop
