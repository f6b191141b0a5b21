#include "cli/screens.h"

#include <string>
#include <string_view>

#include "cli/version.h"
#include "common/paths.h"
#include "platform/console.h"
#include "platform/params.h"

namespace vop {

namespace {

constexpr std::string_view indent = "          ";

constexpr std::string_view option_lines[] = {
    "-a --append          Append the output to the end of the outfile",
    "-A --ascii-numbers   Use (comma separated) ascii numbers as strings",
    "-b --binary          Search and replace in binary files",
    "-c --count           Count and print all occurences",
    "-e --examples        Show examples",
    "-h --help            Print this message",
    "-i --ignore-case     Ignore case sensitive",
    "-l --length [number] Search length in bytes of the input data",
    "-o --overwrite       Overwrite existing outfile",
    "-p --position        Print positions of all occurences",
    "-s --stdin/stdout    Read data from stdin/Write data to stdout",
    "-S --start [number]  Start position in bytes of the input data",
    "-v --version         Print version number",
};

constexpr std::string_view example_tails[] = {
    " infile.txt outfile.txt findstring replacestring",
    " -A infile.txt outfile.txt 34,84,101,120,116,34",
    " -A -b infile.dat -s 32,32 0,0",
    " -b -S 20 -l 100 infile.dat -s findstring > outfile.dat",
    " -c -p -s outfile.txt findstring replacestring < infile.txt",
    " -s -s findstring replacestring < infile.txt > outfile.txt",
};

// The name the program file has now, so a renamed copy shows its own.
std::string program_name() { return name_part(program_path()); }

std::string indented(std::string_view text) {
  std::string line(indent);
  line += text;
  return line;
}

}  // namespace

void show_usage_screen() {
  open_console();
  print_line("");
  print_line("Vop - Find and replace utility.");
  print_line("");
  print_line("Call: " + program_name() + " [-options] <infile|-s> <outfile|-s> <find_string> <replace_string>");
  print_line("");
  print_line("Options:");
  print_line("");
  for (std::string_view option : option_lines) print_line(indented(option));
  print_line("");
  print_line("");
  print_line("by Orvane");
  print_line(maker_web_address);
  close_console();
}

void show_version_screen() {
  open_console();
  print_line("");
  print_line("Vop v" + std::string(release_version));
  print_line("");
  print_line("Last updated: " + std::string(release_date));
  print_line(std::string("Available at: ") + std::string(maker_web_address));
  close_console();
}

void show_examples_screen() {
  open_console();
  const std::string name = program_name();
  print_line("");
  print_line("");
  print_line("Examples: ");
  print_line("");
  for (std::string_view tail : example_tails) {
    print_line(indented(name + std::string(tail)));
    print_line("");
  }
  close_console();
}

}  // namespace vop
