// Starts a program with an exact raw command line and hands its exit code
// back. The line arrives hex-encoded, so that no launcher on the way can
// quote, split or escape it:
//
//   raw_launch <program> <hex bytes of the command line>
//
// The program's standard handles are the launcher's own. Exit codes 120 and
// 121 mean that the launcher itself could not do its work.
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<char> line;
  // The literal "-" stands for an empty line, which some launchers drop.
  if (argc != 3 || (std::string(argv[2]) != "-" && !decode_hex(argv[2], line))) return 120;
  line.push_back('\0');

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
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
