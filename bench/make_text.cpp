// Writes the benchmarks' generated text to a file, for measuring the whole
// program: make_text <file> <mebibytes>
#include <cstdio>
#include <cstdlib>

#include "bench/text_gen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_text <file> <mebibytes>\n", stderr);
    return 2;
  }
  const auto text = vop_bench::generated_text(static_cast<std::size_t>(std::atol(argv[2])) << 20);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s\n", vop_bench::phrase_from(text, 30).c_str());
  return 0;
}
