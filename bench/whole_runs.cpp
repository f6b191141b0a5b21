// Whole runs of the program: the text from a file in the page cache to a new
// output file (or from standard input to standard output), so that what the
// engine figures leave out shows up too: starting the program, reading the
// file, the page faults of fresh memory, and writing and renaming the output.
// Each run is paired with cat copying the same file in the same iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "bench/engine_bench.h"

namespace vop_bench {

std::string vop_program = VOP_PROGRAM;

}  // namespace vop_bench

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

// A folder of its own holding the text as a file; removed at exit.
struct scratch_folder {
  fs::path folder;
  fs::path input;
  fs::path output;
  fs::path cat_output;

  scratch_folder() {
    std::random_device seed;
    do folder = fs::temp_directory_path() / ("vop-whole-runs-" + std::to_string(seed()));
    while (!fs::create_directory(folder));
    input = folder / "in.txt";
    output = folder / "out.txt";
    cat_output = folder / "cat.txt";
    std::ofstream file(input, std::ios::binary);
    const vop_bench::bytes& t = vop_bench::text();
    file.write(reinterpret_cast<const char*>(t.data()), static_cast<std::streamsize>(t.size()));
    if (!file.flush()) std::abort();
  }
  ~scratch_folder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

const scratch_folder& scratch() {
  static const scratch_folder s;
  return s;
}

std::string shell_word(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Seconds one shell command takes, or a negative figure when it fails.
double run_seconds(const std::string& command) {
  const auto t0 = steady::now();
  const int status = std::system(command.c_str());
  const auto t1 = steady::now();
  return status == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

enum class route { file_to_file, standard_streams };

void whole_run(benchmark::State& state, std::size_t find_length, bool ignore_case, route how) {
  if (!fs::exists(vop_bench::vop_program)) {
    state.SkipWithError(("no program at " + vop_bench::vop_program + " (give --vop=<program>)").c_str());
    return;
  }
  const scratch_folder& s = scratch();
  const std::string find = vop_bench::text_find(find_length);
  const std::string operands = shell_word(find) + " " + shell_word(vop_bench::upper(find));
  // The commands run in the scratch folder, so a relative path is taken from here first.
  const std::string program = fs::absolute(vop_bench::vop_program).string();
  const std::string vop = shell_word(program) + (ignore_case ? " -i " : " ");
  const std::string in = shell_word(s.input.string());
  const std::string out = shell_word(s.output.string());
  const bool from_file = how == route::file_to_file;
  const std::string command =
      from_file ? vop + in + " " + out + " " + operands : vop + "-s -s " + operands + " < " + in + " > " + out;
  const std::string cat = (from_file ? "cat " : "cat < ") + in + " > " + shell_word(s.cat_output.string());
  // Run in the scratch folder, where no file named -s can stand in for standard input.
  const std::string in_folder = "cd " + shell_word(s.folder.string()) + " && ";
  double best = std::numeric_limits<double>::max();
  double best_cat = std::numeric_limits<double>::max();
  for (auto _ : state) {
    // Both find no output file, so both pay for a new one.
    fs::remove(s.output);
    fs::remove(s.cat_output);
    const double cat_seconds = run_seconds(in_folder + cat);
    const double vop_seconds = run_seconds(in_folder + command);
    if (cat_seconds < 0 || vop_seconds < 0) {
      state.SkipWithError(("failed: " + (vop_seconds < 0 ? command : cat)).c_str());
      return;
    }
    best = std::min(best, vop_seconds);
    best_cat = std::min(best_cat, cat_seconds);
  }
  state.counters["wall_ms"] = best * 1e3;
  state.counters["cat_ms"] = best_cat * 1e3;
  state.counters["x_cat"] = best / best_cat;
  state.counters["x_engine"] = best / vop_bench::engine_text_seconds(find_length, ignore_case);
}

constexpr int whole_run_iterations = 5;

}  // namespace

BENCHMARK_CAPTURE(whole_run, whole_find_1, 1, false, route::file_to_file)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(whole_run_iterations);
BENCHMARK_CAPTURE(whole_run, whole_find_6, 6, false, route::file_to_file)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(whole_run_iterations);
BENCHMARK_CAPTURE(whole_run, whole_find_15, 15, false, route::file_to_file)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(whole_run_iterations);
BENCHMARK_CAPTURE(whole_run, whole_ignore_case_15, 15, true, route::file_to_file)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(whole_run_iterations);
BENCHMARK_CAPTURE(whole_run, whole_stdin_stdout_15, 15, false, route::standard_streams)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(whole_run_iterations);
