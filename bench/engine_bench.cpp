// Search and pass speed of the engine, each figure also given as a ratio to
// a baseline measured in the same run: one memcpy of the same buffer, the
// case-sensitive search for the -i cases, ordinary text for the worst cases.
// The whole runs of the program are in whole_runs.cpp.
#include "bench/engine_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "bench/text_gen.h"
#include "replace/fold_table.h"
#include "replace/passes.h"
#include "replace/search.h"

namespace vop_bench {

const bytes& text() {
  static const bytes t = generated_text(text_size);
  return t;
}

}  // namespace vop_bench

namespace {

using vop_bench::bytes;
using vop_bench::text;
using vop_bench::text_size;
using steady = std::chrono::steady_clock;

constexpr std::size_t worst_size = 64u << 20;
constexpr int baseline_runs = 5;

// One output buffer for every case, written once up front, so that no case
// pays for page faults that the memcpy baseline does not pay for either.
bytes& output_buffer() {
  static bytes out(text_size + text_size / 4, 1);
  return out;
}

double seconds(steady::time_point from, steady::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double memcpy_seconds(const bytes& data) {
  static std::map<std::size_t, double> cache;
  auto [it, fresh] = cache.try_emplace(data.size(), std::numeric_limits<double>::max());
  if (fresh) {
    for (int i = 0; i < baseline_runs; ++i) {
      const auto t0 = steady::now();
      std::memcpy(output_buffer().data(), data.data(), data.size());
      benchmark::ClobberMemory();
      it->second = std::min(it->second, seconds(t0, steady::now()));
    }
  }
  return it->second;
}

struct timing {
  double search = 0;
  double pass = 0;
  std::int32_t count = 0;
  double total() const { return search + pass; }
};

// What the core does between reading the data and writing it out: the
// search (folded or not), then the replace pass into an exactly sized
// output.
timing search_and_pass(const bytes& data, const std::string& find, const std::string& replace, bool ignore_case) {
  const auto n = static_cast<std::int32_t>(data.size());
  const auto m = static_cast<std::int32_t>(find.size());
  const auto r = static_cast<std::int32_t>(replace.size());
  std::string folded(find.size(), '\0');
  vop::fold_bytes(reinterpret_cast<const std::uint8_t*>(find.data()), reinterpret_cast<std::uint8_t*>(folded.data()),
                  m);
  timing t;
  const auto t0 = steady::now();
  t.count = ignore_case
                ? vop::find_folded_occurrences(data.data(), reinterpret_cast<const std::uint8_t*>(folded.data()), n, m)
                : vop::find_occurrences(data.data(), reinterpret_cast<const std::uint8_t*>(find.data()), n, m);
  const auto t1 = steady::now();
  if (vop::output_length_for(n, m, r, t.count) > static_cast<std::int64_t>(output_buffer().size())) std::abort();
  vop::replace_pass(data.data(), n, output_buffer().data(), m, reinterpret_cast<const std::uint8_t*>(replace.data()),
                    r);
  benchmark::ClobberMemory();
  const auto t2 = steady::now();
  t.search = seconds(t0, t1);
  t.pass = seconds(t1, t2);
  return t;
}

timing best_of(const bytes& data, const std::string& find, const std::string& replace, bool ignore_case, int runs) {
  timing best;
  best.search = std::numeric_limits<double>::max();
  for (int i = 0; i < runs; ++i) {
    const timing t = search_and_pass(data, find, replace, ignore_case);
    if (t.total() < best.total()) best = t;
  }
  return best;
}

}  // namespace

namespace vop_bench {

std::string text_find(std::size_t length) {
  switch (length) {
    case 1:
      return "e";
    case 6:
      return " with ";
    case 15:
      return "responsibility ";
    default:
      return phrase_from(text(), length);
  }
}

std::string upper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

double engine_text_seconds(std::size_t find_length, bool ignore_case) {
  static std::map<std::pair<std::size_t, bool>, double> cache;
  auto [it, fresh] = cache.try_emplace({find_length, ignore_case}, 0.0);
  if (fresh)
    it->second =
        best_of(text(), text_find(find_length), upper(text_find(find_length)), ignore_case, baseline_runs).total();
  return it->second;
}

}  // namespace vop_bench

namespace {

using vop_bench::engine_text_seconds;
using vop_bench::text_find;
using vop_bench::upper;

double exact_text_seconds(std::size_t find_length) { return engine_text_seconds(find_length, false); }

void report(benchmark::State& state, const timing& best, std::size_t size) {
  state.counters["search_ms"] = best.search * 1e3;
  state.counters["pass_ms"] = best.pass * 1e3;
  state.counters["ns_per_byte"] = best.total() * 1e9 / static_cast<double>(size);
  state.counters["occurrences"] = best.count;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

// The replacement: the find string in capitals (same length), nothing, or
// the find string doubled.
enum class replacing { same_length, deleting, lengthening };

void text_search(benchmark::State& state, std::size_t find_length, bool ignore_case,
                 replacing how = replacing::same_length) {
  const bytes& data = text();
  output_buffer();
  const std::string find = text_find(find_length);
  const std::string replace = how == replacing::same_length ? upper(find)
                              : how == replacing::deleting  ? std::string()
                                                            : find + find;
  timing best;
  best.search = std::numeric_limits<double>::max();
  for (auto _ : state) {
    const timing t = search_and_pass(data, find, replace, ignore_case);
    if (t.total() < best.total()) best = t;
  }
  report(state, best, data.size());
  state.counters["x_memcpy"] = best.total() / memcpy_seconds(data);
  if (ignore_case && how == replacing::same_length)
    state.counters["x_exact"] = best.total() / exact_text_seconds(find_length);
}

struct worst_case {
  bytes data;
  std::string find;
};

worst_case make_worst_case(int which) {
  worst_case w;
  switch (which) {
    case 0:  // every position is one byte short of an occurrence at its end
      w.data.assign(worst_size, 'a');
      w.find = std::string(999, 'a') + "b";
      break;
    case 1:  // ... at its start
      w.data.assign(worst_size, 'a');
      w.find = "b" + std::string(999, 'a');
      break;
    case 2: {  // a periodic find string in data of the same period
      for (std::size_t i = 0; i + 1 < worst_size; i += 2) {
        w.data.push_back('a');
        w.data.push_back('b');
      }
      w.data.push_back('c');
      for (int i = 0; i < 500; ++i) w.find += "ab";
      break;
    }
    default: {  // every position passes a two-byte test and fails late
      while (w.data.size() < worst_size) {
        w.data.insert(w.data.end(), 999, 'a');
        w.data.push_back('b');
      }
      w.find = std::string(1000, 'a');
    }
  }
  return w;
}

void worst_search(benchmark::State& state, int which) {
  static std::map<int, worst_case> cases;
  if (!cases.count(which)) cases[which] = make_worst_case(which);
  const worst_case& w = cases[which];
  output_buffer();
  const std::string replace(w.find.size(), 'Z');
  timing best;
  best.search = std::numeric_limits<double>::max();
  for (auto _ : state) {
    const timing t = search_and_pass(w.data, w.find, replace, false);
    if (t.total() < best.total()) best = t;
  }
  report(state, best, w.data.size());
  const double text_ns_per_byte_15 = exact_text_seconds(15) * 1e9 / static_cast<double>(text_size);
  const double text_ns_per_byte_30 = exact_text_seconds(30) * 1e9 / static_cast<double>(text_size);
  state.counters["x_text15"] = state.counters["ns_per_byte"] / text_ns_per_byte_15;
  state.counters["x_text30"] = state.counters["ns_per_byte"] / text_ns_per_byte_30;
}

void memcpy_baseline(benchmark::State& state) {
  const bytes& data = text();
  output_buffer();
  for (auto _ : state) {
    std::memcpy(output_buffer().data(), data.data(), data.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

}  // namespace

BENCHMARK(memcpy_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, find_1, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, find_1_delete, 1, false, replacing::deleting)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, find_1_double, 1, false, replacing::lengthening)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, find_6, 6, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, find_6_delete, 6, false, replacing::deleting)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, find_6_double, 6, false, replacing::lengthening)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, find_15, 15, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, find_30, 30, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, ignore_case_1, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, ignore_case_6, 6, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, ignore_case_15, 15, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_search, ignore_case_30, 30, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(worst_search, a_run_find_999a_b, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(worst_search, a_run_find_b_999a, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(worst_search, ab_run_find_ab500, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(worst_search, near_misses_find_1000a, 3)->Unit(benchmark::kMillisecond);

// Google Benchmark's own flags, and --vop=<program> for the whole runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--vop=")) {
      std::fprintf(stderr, "engine_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
    vop_bench::vop_program = arg.substr(6);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
