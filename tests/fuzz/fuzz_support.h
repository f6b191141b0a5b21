// What the fuzz targets share: the failure report and, for the search and the
// pass, the data and find shapes that reach every path of the search.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace fuzz {

// The bytes as C string text, cut short when long, for the report of a
// divergence.
inline std::string shown(std::string_view bytes) {
  constexpr std::size_t limit = 200;
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    }
  }
  out += '"';
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

inline std::string shown(const std::vector<std::int32_t>& numbers) {
  std::string out = "{";
  for (std::size_t i = 0; i < numbers.size() && i < 40; ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
  if (numbers.size() > 40) out += ", ... (" + std::to_string(numbers.size()) + " entries)";
  return out + "}";
}

// Prints what differs and aborts, which libFuzzer reports as a crash and
// keeps the input that caused it.
[[noreturn]] inline void diverged(const std::string& what) {
  std::fprintf(stderr, "\n==== divergence: %s\n", what.c_str());
  std::abort();
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline const std::uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Every byte lowered by itself, as the search under -i compares them.
inline std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(vop::lower_byte(static_cast<std::uint8_t>(c)));
  return s;
}

// The data for a search: raw bytes, or a short unit repeated (periodic data
// whose near misses make the prefilter hand over to the linear search), or a
// run of one common byte with rare bytes scattered in it; the last two with a
// few bytes changed at chosen places.
inline std::string shaped_data(FuzzedDataProvider& input, std::size_t largest) {
  const int shape = input.ConsumeIntegralInRange(0, 2);
  std::string data;
  if (shape == 0) return input.ConsumeRandomLengthString(largest);
  // Short data half the time: the ends of the data and the last positions
  // of the wide kernels are where the faults hide, and short runs are fast.
  const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, input.ConsumeBool() ? 300 : largest);
  if (shape == 1) {
    std::string unit = input.ConsumeRandomLengthString(16);
    if (unit.empty()) unit = "a";
    while (data.size() < length) data += unit;
    data.resize(length);
  } else {
    data.assign(length, input.ConsumeIntegral<char>());
    const int rare = input.ConsumeIntegralInRange(0, 64);
    for (int i = 0; i < rare && length > 0; ++i)
      data[input.ConsumeIntegralInRange<std::size_t>(0, length - 1)] = input.ConsumeIntegral<char>();
  }
  const int changes = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < changes && length > 0; ++i)
    data[input.ConsumeIntegralInRange<std::size_t>(0, length - 1)] = input.ConsumeIntegral<char>();
  return data;
}

// The find string: raw bytes, or a piece of the data (an occurrence, long
// ones included), or such a piece with one byte changed (a near miss that
// passes the prefilter and fails late). Never empty.
inline std::string shaped_find(FuzzedDataProvider& input, const std::string& data, std::size_t largest) {
  std::string find;
  if (input.ConsumeBool() || data.empty()) {
    find = input.ConsumeRandomLengthString(largest);
  } else {
    const std::size_t start = input.ConsumeIntegralInRange<std::size_t>(0, data.size() - 1);
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(1, largest);
    find = data.substr(start, length);
    if (input.ConsumeBool())
      find[input.ConsumeIntegralInRange<std::size_t>(0, find.size() - 1)] = input.ConsumeIntegral<char>();
  }
  if (find.empty()) find = "a";
  return find;
}

}  // namespace fuzz
