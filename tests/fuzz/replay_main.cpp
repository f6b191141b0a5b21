// A stand-in for libFuzzer where it cannot be had (the ARM64 cross build,
// whose tests run under an emulator): runs a target on every input of its
// seed corpus, then on a fixed number of variants of those inputs, each made
// by a few random edits from a fixed seed, so that a failure repeats. The
// target aborts on a divergence from its reference, which fails the run.
//
//   <target> <corpus folder> [variants]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size);

namespace {

using input = std::vector<std::uint8_t>;

std::uint64_t random_state = 0x9E3779B97F4A7C15ull;

std::uint64_t next_random() {
  random_state ^= random_state << 13;
  random_state ^= random_state >> 7;
  random_state ^= random_state << 17;
  return random_state;
}

std::size_t random_below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(next_random() % bound); }

// One edit of the kinds that reach new paths of the targets: a byte changed,
// a byte put in or taken out, a piece repeated, a piece of another input
// spliced in.
void edit(input& bytes, const std::vector<input>& corpus) {
  switch (random_below(5)) {
    case 0:
      if (!bytes.empty()) bytes[random_below(bytes.size())] = static_cast<std::uint8_t>(next_random());
      break;
    case 1:
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random_below(bytes.size() + 1)),
                   static_cast<std::uint8_t>(next_random()));
      break;
    case 2:
      if (!bytes.empty()) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(random_below(bytes.size())));
      break;
    case 3:
      if (!bytes.empty()) {
        const std::size_t from = random_below(bytes.size());
        const std::size_t length = 1 + random_below(std::min<std::size_t>(bytes.size() - from, 64));
        const input piece(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                          bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random_below(bytes.size() + 1)), piece.begin(),
                     piece.end());
      }
      break;
    default: {
      const input& other = corpus[random_below(corpus.size())];
      if (!other.empty()) {
        const std::size_t from = random_below(other.size());
        const std::size_t length = 1 + random_below(other.size() - from);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random_below(bytes.size() + 1)),
                     other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + length));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <corpus folder> [variants]\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.is_regular_file()) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  std::vector<input> corpus;
  for (const auto& name : names) {
    std::ifstream file(name, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "no inputs in %s\n", argv[1]);
    return 2;
  }
  for (const input& bytes : corpus) LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  const long variants = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  for (long i = 0; i < variants; ++i) {
    input bytes = corpus[random_below(corpus.size())];
    for (std::size_t edits = 1 + random_below(4); edits > 0; --edits) edit(bytes, corpus);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("%zu inputs of the corpus and %ld variants ran\n", corpus.size(), variants);
  return 0;
}
