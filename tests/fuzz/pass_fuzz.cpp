// The whole pass as a run makes it, the look at the data before writing
// (keeping the positions as they are, packed, or not at all) and the
// streamed output in pieces, over a window of the data, against a plain
// whole-buffer replace: the same output bytes, the same count, the same
// zero-byte finding, and pieces that stop when their receiver fails.
#include "fuzz_support.h"
#include "replace/fold_table.h"
#include "replace/lane_kernels.h"
#include "replace/passes.h"
#include "replace/search.h"

namespace {

// How the run goes: what it looks at before writing and how the output is
// cut into pieces.
struct run_choices {
  bool folding = false;
  bool test_for_zero = false;
  // 0: no look before writing (the pass searches as it goes); 1: the
  // zero-byte test alone; 2: the count as well, keeping the positions as
  // `keeping` says.
  int survey = 0;
  // 0: every position as it is (as for -p); 1: packed, while they take at
  // most packed_limit bytes; 2: none.
  int keeping = 0;
  std::int64_t packed_limit = 0;
  std::int64_t piece_size = 1;
  // The piece the receiver fails to take (counted from 0), or -1.
  std::int64_t failing_piece = -1;
};

struct pass_result {
  std::string output;
  std::int64_t count = 0;
  std::int64_t surveyed_count = 0;
  bool zero_byte = false;
};

// The receiver of the pieces: a plain procedure, as the output's are, so
// what it has seen lives here.
struct receiver_state {
  std::string taken;
  std::int64_t pieces = 0;
  std::int64_t failing_piece = -1;
  std::int64_t largest_piece = 0;
  bool failed = false;
  std::string fault;
  // The pass fills one of two buffers and is handed the other after each
  // piece, as by a writer that still holds the piece; the one handed over is
  // spoilt, so bytes the pass left in it, or wrote to it after, show.
  std::vector<std::uint8_t> buffers[2];
  std::uint8_t* given = nullptr;
} receiver;

std::uint8_t* take_piece(void*, std::uint8_t* piece, std::int64_t length) {
  if (receiver.failed) receiver.fault = "a piece after the receiver failed";
  if (length <= 0 || length > receiver.largest_piece)
    receiver.fault = "a piece of " + std::to_string(length) + " bytes";
  if (piece != receiver.given) receiver.fault = "a piece outside the buffer the pass was given";
  if (receiver.pieces++ == receiver.failing_piece) {
    receiver.failed = true;
    return nullptr;
  }
  receiver.taken.append(reinterpret_cast<const char*>(piece), static_cast<std::size_t>(length));
  auto& next = receiver.buffers[piece == receiver.buffers[0].data() ? 1 : 0];
  std::fill(next.begin(), next.end(), std::uint8_t{0xEE});
  receiver.given = next.data();
  return receiver.given;
}

// The program's side: what a run does between the operands and the end of
// the write, over the first `window` bytes of the data.
pass_result program_pass(const std::vector<std::uint8_t>& data, std::int32_t window, const std::string& find,
                         const std::string& replace, const run_choices& how) {
  const auto m = static_cast<std::int32_t>(find.size());
  std::string folded_find = find;
  vop::stream_job job;
  job.data = data.data();
  job.data_length = window;
  job.find = fuzz::bytes_of(find);
  job.find_length = m;
  if (how.folding) {
    vop::fold_bytes(fuzz::bytes_of(find), reinterpret_cast<std::uint8_t*>(folded_find.data()), m);
    job.find = fuzz::bytes_of(folded_find);
    job.fold = vop::fold_table();
  }
  job.replace = replace.empty() ? nullptr : fuzz::bytes_of(replace);
  job.replace_length = static_cast<std::int32_t>(replace.size());
  // Without a look before writing, the pass tests for zero bytes itself.
  job.test_for_zero = how.survey == 0 && how.test_for_zero;

  // As the run's plan chooses it: by whether the look before keeps the
  // positions, kept in the end or not.
  job.pass = vop::pass_for(m, job.replace_length, how.survey == 2 && how.keeping != 2);

  pass_result result;
  std::vector<std::int32_t> positions;
  vop::packed_positions packed;
  if (how.survey > 0) {
    vop::stream_job looked_at = job;
    if (how.survey == 1) looked_at.find_length = 0;
    vop::kept_positions kept;
    if (how.keeping == 0) kept.all = &positions;
    if (how.keeping == 1) {
      kept.packed = &packed;
      kept.packed_limit = how.packed_limit;
    }
    const vop::data_survey survey = vop::survey_data(looked_at, how.test_for_zero, kept);
    result.zero_byte = survey.zero_byte;
    if (survey.zero_byte) return result;
    result.surveyed_count = survey.count;
    if (survey.positions_complete) {
      if (how.keeping == 0) job.positions = &positions;
      if (how.keeping == 1) job.packed = &packed;
    }
  }
  receiver = receiver_state{};
  // Exactly the room the pass may use, so that a write past it is caught.
  for (auto& buffer : receiver.buffers) buffer.resize(static_cast<std::size_t>(how.piece_size + vop::piece_slack));
  receiver.given = receiver.buffers[0].data();
  receiver.failing_piece = how.failing_piece;
  receiver.largest_piece = how.piece_size + vop::piece_slack;
  result.count = vop::stream_replace(job, receiver.given, how.piece_size, vop::piece_sink{take_piece, nullptr});
  if (!receiver.fault.empty()) fuzz::diverged(receiver.fault);
  result.output = receiver.taken;
  return result;
}

// Find the leftmost occurrence after the last one, copy what lies before it
// and the replacement, go on after it.
pass_result plain_replace(const std::string& data, const std::string& find, const std::string& replace, bool folding) {
  const std::string searched = folding ? fuzz::lowered(data) : data;
  const std::string wanted = folding ? fuzz::lowered(find) : find;
  pass_result result;
  std::size_t done = 0;
  for (std::size_t at = searched.find(wanted); at != std::string::npos; at = searched.find(wanted, done)) {
    result.output += data.substr(done, at - done) + replace;
    ++result.count;
    done = at + find.size();
  }
  result.output += data.substr(done);
  result.surveyed_count = result.count;
  result.zero_byte = data.find('\0') != std::string::npos;
  return result;
}

// Occurrences of a short find operand packed close over a stretch of the
// data: dense enough for the kernel that takes dense occurrences, and
// thinning out again after it, where that kernel hands back.
std::string densified(std::string data, const std::string& find, FuzzedDataProvider& input) {
  const std::size_t spacing = find.size() + input.ConsumeIntegralInRange<std::size_t>(0, 6);
  const std::size_t from = input.ConsumeIntegralInRange<std::size_t>(0, data.size());
  const std::size_t to = input.ConsumeIntegralInRange<std::size_t>(from, data.size());
  for (std::size_t at = from; at + find.size() <= to; at += spacing) data.replace(at, find.size(), find);
  return data;
}

// A replacement of any length, one as long as the find string (which the
// pass writes over a copy of the data), or none.
std::string chosen_replacement(FuzzedDataProvider& input, std::size_t find_length) {
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return input.ConsumeRandomLengthString(80);
    case 1: {
      std::string same = input.ConsumeBytesAsString(find_length);
      same.resize(find_length, 'r');
      return same;
    }
    default:
      return std::string();
  }
}

run_choices chosen_run(FuzzedDataProvider& input) {
  run_choices how;
  how.folding = input.ConsumeBool();
  how.test_for_zero = input.ConsumeBool();
  how.survey = input.ConsumeIntegralInRange(0, 2);
  how.keeping = input.ConsumeIntegralInRange(0, 2);
  // A small limit gives the packed list up part of the way through.
  how.packed_limit = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::int64_t>(0, 4096) : std::int64_t{8} << 20;
  how.piece_size = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::int64_t>(1, 64)
                                       : input.ConsumeIntegralInRange<std::int64_t>(1, 1 << 17);
  how.failing_piece = input.ConsumeIntegralInRange(0, 7) == 0 ? input.ConsumeIntegralInRange(0, 16) : -1;
  return how;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  // The search kernels on 32 lanes (where the processor has them) or on 16,
  // by the input's length, which leaves the corpus as it reads.
  if (size % 2 != 0 || !vop::use_lanes(32)) vop::use_lanes(16);
  const run_choices how = chosen_run(input);
  // The data of the input from the start position on, which is what the
  // buffer holds; the window is its first `window` bytes (at least 1). Data
  // past 64 KiB takes the pass that searches as it goes over more than one
  // stretch.
  std::string data = fuzz::shaped_data(input, 1 << 17);
  if (data.empty()) return 0;
  const auto window = input.ConsumeIntegralInRange<std::int32_t>(1, static_cast<std::int32_t>(data.size()));
  std::string windowed = data.substr(0, static_cast<std::size_t>(window));
  const std::string find = fuzz::shaped_find(input, windowed, 64);
  const std::string replace = chosen_replacement(input, find.size());
  if (find.size() <= 4 && input.ConsumeBool()) {
    data = densified(data, find, input);
    windowed = data.substr(0, static_cast<std::size_t>(window));
  }

  const std::vector<std::uint8_t> block(data.begin(), data.end());
  const pass_result got = program_pass(block, window, find, replace, how);
  const pass_result expected = plain_replace(windowed, find, replace, how.folding);
  auto fail = [&](const std::string& what) {
    fuzz::diverged(what + (how.folding ? " (folded)" : "") + ", survey " + std::to_string(how.survey) + ", keeping " +
                   std::to_string(how.keeping) + ", pieces of " + std::to_string(how.piece_size) + ", window " +
                   std::to_string(window) + " of " + std::to_string(data.size()) + "\n  data " + fuzz::shown(data) +
                   "\n  find " + fuzz::shown(find) + "\n  replace " + fuzz::shown(replace) + "\n  got " +
                   std::to_string(got.count) + " " + fuzz::shown(got.output) + "\n  expected " +
                   std::to_string(expected.count) + " " + fuzz::shown(expected.output));
  };

  if (how.survey > 0 && how.test_for_zero) {
    if (got.zero_byte != expected.zero_byte) fail("the zero-byte test");
    if (got.zero_byte) return 0;
  }
  // The pass meets a zero byte wherever it lies, even past a failed piece.
  if (how.survey == 0 && how.test_for_zero) {
    if ((got.count == vop::zero_byte_met) != expected.zero_byte) fail("the zero-byte test of the pass");
    if (expected.zero_byte) return 0;
  }
  if (how.survey == 2 && got.surveyed_count != expected.count) fail("the count before writing");
  if (vop::output_length_for(window, static_cast<std::int32_t>(find.size()), static_cast<std::int32_t>(replace.size()),
                             expected.count) != static_cast<std::int64_t>(expected.output.size()))
    fail("the output length");
  if (receiver.failed) {
    if (got.count != -1) fail("a failed piece, yet no failure");
    if (!expected.output.starts_with(got.output)) fail("the pieces before the failure");
    return 0;
  }
  if (got.count != expected.count || got.output != expected.output) fail("the output");
  return 0;
}
