// The replace pass, streamed: the output is built a piece at a time in one
// small buffer, which stays in the cache, and handed on as each piece fills.
#include "replace/passes.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "replace/hand_over.h"
#include "replace/lane_kernels.h"
#include "replace/search.h"

namespace vop {

namespace {

// How much data the search looks at per step when the pass searches as it
// goes: small enough that the occurrences of one step stay in the cache, and
// that the data is still there when the pass copies it.
constexpr std::int64_t search_stretch = 64 * 1024;

// Most pieces between occurrences in text are short; copying them in two
// fixed 16-byte steps is much cheaper than a copy sized at run time. The
// steps may write past the end of the piece, which is harmless while they
// stay inside the buffer: the pieces that follow overwrite those bytes. They
// may also read past its end, within the source.
constexpr std::int64_t step = 16;
constexpr std::int64_t stepped_limit = 2 * step;
static_assert(stepped_limit == longest_stepped_replacement);
static_assert(piece_slack >= stepped_limit && piece_slack >= replace_overrun);

// The buffer and where its bytes go. A piece is handed on once it reaches
// piece_size bytes; room is what the buffer holds, at least piece_size.
struct piece_target {
  std::uint8_t* buffer;
  std::int64_t room;
  std::int64_t piece_size;
  piece_sink sink;
  std::int64_t written = 0;
  bool failed = false;

  // Hands on the first fill bytes of the buffer; the buffer the sink gives
  // back is then the one to fill, empty.
  void hand_on(std::int64_t fill) {
    if (!failed) {
      std::uint8_t* next = sink(buffer, fill);
      failed = next == nullptr;
      if (next != nullptr) buffer = next;
    }
    written += fill;
  }

  // Appends count bytes (any number) at fill and returns the new fill.
  std::int64_t put_long(std::int64_t fill, const std::uint8_t* from, std::int64_t count) {
    while (count > 0) {
      const std::int64_t n = std::min(count, piece_size - fill);
      std::memcpy(buffer + fill, from, static_cast<std::size_t>(n));
      fill += n;
      from += n;
      count -= n;
      if (fill >= piece_size) {
        hand_on(fill);
        fill = 0;
      }
    }
    return fill;
  }
};

// The occurrences in order, a stretch of the data at a time: from the kept
// list, or found by searching again.
class position_source {
 public:
  explicit position_source(const stream_job& job) : list_(job.positions) {
    if (job.packed != nullptr) {
      packed_.emplace(*job.packed);
    } else if (list_ == nullptr) {
      scan_ = start_scan(job.data, job.data_length, job.find, job.find_length, job.fold);
    }
  }

  // A search that goes on from `from`, where the combined kernel left off;
  // with the prefilter, unless that gave up.
  position_source(const occurrence_scan& scan, std::int64_t from, bool prefiltering) : list_(nullptr), scan_(scan) {
    scan_.next = from;
    scan_.prefiltering = scan_.prefiltering && prefiltering;
  }

  // The occurrences that begin before until and were not given yet.
  std::span<const std::int32_t> before(std::int64_t until) {
    if (list_ != nullptr) {
      const auto from = list_->begin() + static_cast<std::ptrdiff_t>(given_);
      const auto to = std::lower_bound(from, list_->end(), until);
      const std::size_t first = given_;
      given_ = static_cast<std::size_t>(to - list_->begin());
      return {list_->data() + first, given_ - first};
    }
    batch_.clear();
    if (packed_) {
      packed_->before(until, batch_);
    } else {
      scan_until(scan_, until, batch_);
    }
    return batch_;
  }

 private:
  const std::vector<std::int32_t>* list_;
  std::size_t given_ = 0;
  std::optional<packed_positions::reader> packed_;
  occurrence_scan scan_;
  std::vector<std::int32_t> batch_;
};

bool holds_zero_byte(const std::uint8_t* data, std::int64_t length) {
  return std::memchr(data, 0, static_cast<std::size_t>(length)) != nullptr;
}

// Copies length bytes a stretch at a time, each tested for a zero byte first
// when test_for_zero is set, while it is in the cache for the copy; false,
// with the copy unfinished, at the first stretch that holds one.
bool copy_tested(std::uint8_t* to, const std::uint8_t* from, std::int64_t length, bool test_for_zero) {
  if (!test_for_zero) {
    std::memcpy(to, from, static_cast<std::size_t>(length));
    return true;
  }
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t n = std::min(search_stretch, length - done);
    if (holds_zero_byte(from + done, n)) return false;
    std::memcpy(to + done, from + done, static_cast<std::size_t>(n));
    done += n;
  }
  return true;
}

// Whether the pass searches with the kernel that copies as it searches: no
// occurrence kept, and a replacement short enough for its fixed steps.
bool searches_as_it_copies(const stream_job& job) {
  return job.positions == nullptr && job.packed == nullptr && job.replace_length <= stepped_limit;
}

// Each occurrence replaced by the replacement, or dropped when it is empty.
// The buffer's state is kept in locals: stores into the buffer could alias
// the target's members, which would then be read again for every piece.
std::int64_t rebuild(const stream_job& job, piece_target& out) {
  const std::uint8_t* data = job.data;
  const std::int64_t data_length = job.data_length;
  const std::int64_t find_length = job.find_length;
  const std::int64_t replace_length = job.replace_length;
  // The replacement padded, so that a short one goes out in fixed steps too.
  std::uint8_t padded[stepped_limit] = {};
  const bool short_replacement = replace_length <= stepped_limit;
  if (short_replacement && replace_length > 0)
    std::memcpy(padded, job.replace, static_cast<std::size_t>(replace_length));
  const std::uint8_t* replacement = short_replacement ? padded : job.replace;
  const std::int64_t replacement_readable = short_replacement ? stepped_limit : replace_length;

  std::uint8_t* buffer = out.buffer;
  const std::int64_t room = out.room;
  const std::int64_t piece_size = out.piece_size;
  std::int64_t fill = 0;
  // readable is how many bytes the source holds from `from` on.
  const auto put = [&](const std::uint8_t* from, std::int64_t readable, std::int64_t count) {
    if (count <= 0) return;
    if (count <= stepped_limit && readable >= stepped_limit && fill + stepped_limit <= room) {
      std::memcpy(buffer + fill, from, step);
      std::memcpy(buffer + fill + step, from + step, step);
      fill += count;
      if (fill >= piece_size) {
        out.hand_on(fill);
        buffer = out.buffer;
        fill = 0;
      }
    } else {
      fill = out.put_long(fill, from, count);
      buffer = out.buffer;
    }
  };

  std::int64_t count = 0;
  std::int64_t read = 0;
  // Where no occurrence is kept, the search goes along with the copying as
  // far as the combined kernel can take it.
  const bool combined = searches_as_it_copies(job);
  occurrence_scan scan;
  bool prefiltering = true;
  if (combined) {
    scan = start_scan(job.data, job.data_length, job.find, job.find_length, job.fold);
    copying_kernel kernel = scan.prefiltering ? copying_kernel::combined : copying_kernel::neither;
    while (kernel != copying_kernel::neither) {
      // The buffer is asked for again each time: handing on a piece may
      // give the pass another one.
      std::uint8_t* const to = out.buffer + fill;
      const replaced_stretch done = kernel == copying_kernel::dense
                                        ? replace_dense_occurrences_wide(scan.plan, data, job.data_length, read, to,
                                                                         piece_size - fill, replacement, replace_length)
                                        : replace_while_searching_wide(scan.plan, data, job.data_length, read, to,
                                                                       piece_size - fill, replacement, replace_length);
      if (job.test_for_zero && done.zero_byte) return zero_byte_met;
      count += done.count;
      read = done.next;
      fill += done.produced;
      if (fill >= piece_size) {
        out.hand_on(fill);
        buffer = out.buffer;
        fill = 0;
        if (out.failed) return -1;
      }
      if (done.why == replaced_stretch::too_costly) prefiltering = false;
      kernel = kernel_after(done.why, kernel, find_length);
    }
  }
  position_source source = combined ? position_source(scan, read, prefiltering) : position_source(job);
  for (std::int64_t until = read; until < data_length && !out.failed;) {
    const std::int64_t from = until;
    until = std::min(data_length, until + search_stretch);
    // Each stretch is tested before anything of it is copied, while the
    // search brings it into the cache anyway.
    if (job.test_for_zero && holds_zero_byte(data + from, until - from)) return zero_byte_met;
    const auto batch = source.before(until);
    count += static_cast<std::int64_t>(batch.size());
    for (const std::int32_t position : batch) {
      put(data + read, data_length - read, position - read);
      put(replacement, replacement_readable, replace_length);
      read = position + find_length;
    }
  }
  const std::int64_t copied_to = std::max(read, data_length - job.held_back);
  if (read < copied_to) put(data + read, data_length - read, copied_to - read);
  if (fill > 0) out.hand_on(fill);
  return out.failed ? -1 : count;
}

// A replacement as long as the find operand leaves every other byte where it
// was: each piece is a copy of the data with the occurrences in it
// overwritten. An occurrence that runs past the end of a piece goes on at the
// front of the next.
std::int64_t overwrite(const stream_job& job, std::uint8_t* buffer, std::int64_t piece_size, piece_sink sink) {
  const std::int64_t data_length = job.data_length;
  const std::int64_t length = job.replace_length;
  const std::uint8_t* replace = job.replace;
  position_source source(job);
  std::int64_t count = 0;
  // How much of an occurrence begun in an earlier piece is written already;
  // 0 when none runs into this piece.
  std::int64_t carried = 0;
  for (std::int64_t start = 0; start < data_length;) {
    const std::int64_t end = std::min(data_length, start + piece_size);
    if (!copy_tested(buffer, job.data + start, end - start, job.test_for_zero)) return zero_byte_met;
    if (carried > 0) {
      const std::int64_t part = std::min(length - carried, end - start);
      std::memcpy(buffer, replace + carried, static_cast<std::size_t>(part));
      carried = carried + part == length ? 0 : carried + part;
    }
    for (std::int64_t until = start; until < end;) {
      until = std::min(end, until + search_stretch);
      const auto batch = source.before(until);
      count += static_cast<std::int64_t>(batch.size());
      if (length == 1) {
        const std::uint8_t byte = replace[0];
        for (const std::int32_t position : batch) buffer[position - start] = byte;
        continue;
      }
      for (const std::int32_t position : batch) {
        const std::int64_t part = std::min(length, end - position);
        std::memcpy(buffer + (position - start), replace, static_cast<std::size_t>(part));
        if (part < length) carried = part;
      }
    }
    buffer = sink(buffer, end - start);
    if (buffer == nullptr) return -1;
    start = end;
  }
  return count;
}

// A byte for a byte, where no occurrence was kept: each piece is the data
// translated.
std::int64_t translate(const stream_job& job, std::uint8_t* buffer, std::int64_t piece_size, piece_sink sink) {
  const search_plan plan = make_search_plan(job.find, 1, job.fold);
  std::int64_t count = 0;
  for (std::int64_t start = 0; start < job.data_length;) {
    const std::int64_t end = std::min<std::int64_t>(job.data_length, start + piece_size);
    // A stretch at a time, each tested just before it is translated.
    for (std::int64_t from = start; from < end;) {
      const std::int64_t n = std::min(search_stretch, end - from);
      if (job.test_for_zero && holds_zero_byte(job.data + from, n)) return zero_byte_met;
      count += translate_bytes_wide(plan, job.data + from, n, buffer + (from - start), job.replace[0]);
      from += n;
    }
    buffer = sink(buffer, end - start);
    if (buffer == nullptr) return -1;
    start = end;
  }
  return count;
}

std::uint8_t* keep_every_piece(void*, std::uint8_t* piece, std::int64_t) { return piece; }
constexpr piece_sink keep_piece{keep_every_piece, nullptr};

}  // namespace

std::int64_t output_length_for(std::int32_t data_length, std::int32_t find_length, std::int32_t replace_length,
                               std::int64_t count) {
  return static_cast<std::int64_t>(data_length) +
         count * (static_cast<std::int64_t>(replace_length) - static_cast<std::int64_t>(find_length));
}

stream_pass pass_for(std::int32_t find_length, std::int32_t replace_length, bool positions_kept) {
  if (find_length == 1 && replace_length == 1 && !positions_kept) return stream_pass::translate;
  if (replace_length > 0 && replace_length == find_length) return stream_pass::overwrite;
  return stream_pass::rebuild;
}

std::int64_t stream_replace(const stream_job& job, std::uint8_t* buffer, std::int64_t piece_size, piece_sink sink) {
  std::int64_t result = -1;
  switch (job.pass) {
    case stream_pass::translate:
      result = translate(job, buffer, piece_size, sink);
      break;
    case stream_pass::overwrite:
      result = overwrite(job, buffer, piece_size, sink);
      break;
    case stream_pass::rebuild: {
      piece_target out{buffer, piece_size + piece_slack, piece_size, sink};
      result = rebuild(job, out);
      break;
    }
  }
  // Binary data is refused before a failed write: the pass stopped at the
  // piece that could not be written, and the rest may still hold a zero byte.
  if (result == -1 && job.test_for_zero && holds_zero_byte(job.data, job.data_length)) return zero_byte_met;
  return result;
}

std::int32_t replace_pass(const std::uint8_t* data, std::int32_t data_length, std::uint8_t* output,
                          std::int32_t find_length, const std::uint8_t* replace, std::int32_t replace_length) {
  stream_job job;
  job.data = data;
  job.data_length = data_length;
  job.find_length = find_length;
  job.replace = replace;
  job.replace_length = replace_length;
  job.positions = &occurrence_positions;
  // The output is one piece that fills the block exactly.
  const std::int64_t length = output_length_for(data_length, find_length, replace_length,
                                                static_cast<std::int64_t>(occurrence_positions.size()));
  if (length <= 0) return 0;
  if (replace_length > 0 && replace_length == find_length) {
    overwrite(job, output, length, keep_piece);
    return static_cast<std::int32_t>(length);
  }
  piece_target out{output, length, length, keep_piece};
  rebuild(job, out);
  return static_cast<std::int32_t>(out.written);
}

data_survey survey_data(const stream_job& job, bool test_for_zero, const kept_positions& kept) {
  data_survey survey;
  const bool searching = job.find_length > 0;
  occurrence_scan scan;
  if (searching) scan = start_scan(job.data, job.data_length, job.find, job.find_length, job.fold);
  if (kept.all != nullptr) kept.all->clear();
  // A packed list gets its room at once and is given up before it would
  // outgrow it, so it never moves (and never holds two copies).
  bool packing = searching && kept.packed != nullptr;
  if (packing) {
    kept.packed->clear();
    kept.packed->reserve_bytes(
        std::min<std::int64_t>(kept.packed_limit, most_packed_bytes_for(job.data_length, job.find_length)));
  }
  std::vector<std::int32_t> batch;
  for (std::int64_t start = 0; start < job.data_length;) {
    const std::int64_t end = std::min<std::int64_t>(job.data_length, start + search_stretch);
    if (test_for_zero && std::memchr(job.data + start, 0, static_cast<std::size_t>(end - start)) != nullptr) {
      survey.zero_byte = true;
      return survey;
    }
    if (searching && kept.all != nullptr) {
      const std::size_t before = kept.all->size();
      scan_until(scan, end, *kept.all);
      survey.count += static_cast<std::int64_t>(kept.all->size() - before);
    } else if (packing) {
      if (packing_would_outgrow(kept.packed->bytes(), end - start, job.find_length, kept.packed_limit)) {
        // Too many to keep: counting alone from here on, and the memory back.
        packing = false;
        kept.packed->clear();
        survey.count += count_until(scan, end, batch);
      } else {
        batch.clear();
        scan_until(scan, end, batch);
        kept.packed->append(batch);
        survey.count += static_cast<std::int64_t>(batch.size());
      }
    } else if (searching) {
      survey.count += count_until(scan, end, batch);
    }
    start = end;
  }
  survey.positions_complete = searching && (kept.all != nullptr || packing);
  return survey;
}

}  // namespace vop
