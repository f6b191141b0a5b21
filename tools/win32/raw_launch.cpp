// Starts a program with an exact raw command line and hands its exit code
// back. The line arrives hex-encoded, so that no launcher on the way can
// quote, split or escape it:
//
//   raw_launch <program> <hex bytes of the command line> [missing handles]
//
// The program's standard handles are the launcher's own, except those named
// in the optional third word, which the program gets as NULL or as
// INVALID_HANDLE_VALUE: "out:null", "in:invalid,err:null" and so on. Exit
// codes 120 and 121 mean that the launcher itself could not do its work.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool decode_hex(const char* text, std::vector<char>& bytes) {
  for (const char* p = text; *p != '\0'; p += 2) {
    const int high = hex_digit(p[0]);
    const int low = p[1] != '\0' ? hex_digit(p[1]) : -1;
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// Takes the handles that the list names out of the start-up record.
bool leave_out(const std::string& list, STARTUPINFOA& startup) {
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    at = end + 1;
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) return false;
    const std::string stream = item.substr(0, colon);
    const std::string form = item.substr(colon + 1);
    if (form != "null" && form != "invalid") return false;
    HANDLE value = form == "null" ? nullptr : INVALID_HANDLE_VALUE;
    if (stream == "in") {
      startup.hStdInput = value;
    } else if (stream == "out") {
      startup.hStdOutput = value;
    } else if (stream == "err") {
      startup.hStdError = value;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char> line;
  // The literal "-" stands for an empty line, which some launchers drop.
  if (argc < 3 || argc > 4 || (std::string(argv[2]) != "-" && !decode_hex(argv[2], line))) return 120;
  line.push_back('\0');

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  if (argc == 4 && !leave_out(argv[3], startup)) return 120;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return 121;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 121;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exit_code);
}
