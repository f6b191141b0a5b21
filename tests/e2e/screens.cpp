#include "tests/e2e/screens.h"

#include "tests/support/messages.h"

namespace vop_test {

std::string usage_screen(const std::string& name) {
  return lines({
      "",
      "Vop - Find and replace utility.",
      "",
      "Call: " + name + " [-options] <infile|-s> <outfile|-s> <find_string> <replace_string>",
      "",
      "Options:",
      "",
      "          -a --append          Append the output to the end of the outfile",
      "          -A --ascii-numbers   Use (comma separated) ascii numbers as strings",
      "          -b --binary          Search and replace in binary files",
      "          -c --count           Count and print all occurences",
      "          -e --examples        Show examples",
      "          -h --help            Print this message",
      "          -i --ignore-case     Ignore case sensitive",
      "          -l --length [number] Search length in bytes of the input data",
      "          -o --overwrite       Overwrite existing outfile",
      "          -p --position        Print positions of all occurences",
      "          -s --stdin/stdout    Read data from stdin/Write data to stdout",
      "          -S --start [number]  Start position in bytes of the input data",
      "          -v --version         Print version number",
      "",
      "",
      "by Orvane",
      "https://orvane.example/vop",
  });
}

std::string version_screen() {
  return lines({
      "",
      "Vop v1.1",
      "",
      "Last updated: 2010-10-05",
      "Available at: https://orvane.example/vop",
  });
}

std::string examples_screen(const std::string& name) {
  const std::string indent = "          ";
  return lines({
      "",
      "",
      "Examples: ",
      "",
      indent + name + " infile.txt outfile.txt findstring replacestring",
      "",
      indent + name + " -A infile.txt outfile.txt 34,84,101,120,116,34",
      "",
      indent + name + " -A -b infile.dat -s 32,32 0,0",
      "",
      indent + name + " -b -S 20 -l 100 infile.dat -s findstring > outfile.dat",
      "",
      indent + name + " -c -p -s outfile.txt findstring replacestring < infile.txt",
      "",
      indent + name + " -s -s findstring replacestring < infile.txt > outfile.txt",
      "",
  });
}

}  // namespace vop_test
