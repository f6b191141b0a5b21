// The help, version and examples screens as the program prints them, for a
// program file of the given name.
#pragma once

#include <string>

namespace vop_test {

std::string usage_screen(const std::string& name);
std::string version_screen();
std::string examples_screen(const std::string& name);

}  // namespace vop_test
