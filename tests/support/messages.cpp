#include "tests/support/messages.h"

#include <cstdio>

namespace vop_test {

std::string lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += t + "\r\n";
  return out;
}

std::string error_out(const std::string& message) { return lines({"", message}); }

std::string found(int count) { return "Found: " + std::to_string(count) + " occurence(s)."; }

std::string seek_report(const std::string& size, const std::string& start) {
  return lines({"", "Can not seek beyond the data.", "", "Input data size: " + size, "Start position: " + start});
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace vop_test
